// Escape removal from a capture line: the result is never longer, holds none
// of the removed sequences any more, and so is its own result.
#include "fuzz/harness.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    Line out = strip_ansi(in);
    std::string_view s = out.view();
    if (s.size() > std::min<std::size_t>(in.size(), 255)) fuzz::fail("result longer than the input", s);
    for (std::string_view seq : {"\x1b[*", "\x1b[0J", "\x1b[1J", "\x1b[2J"})
        if (s.find(seq) != std::string_view::npos) fuzz::fail("a sequence is left", s);
    std::size_t csi = s.find("\x1b[");
    if (csi != std::string_view::npos && s.find('m', csi) != std::string_view::npos)
        fuzz::fail("a colour sequence is left", s);
    if (strip_ansi(s).view() != s) fuzz::fail("not its own result", s);
    return 0;
}
