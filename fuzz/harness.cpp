/*
 * Keeps one scratch file per process, splits bytes into the lines the readers should give, and
 * ends the run when a check fails. The folder is made on the first request; its path stays in
 * shared state, from which both the exit handler and fail delete it.
 */
#include "fuzz/harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace fuzz {

namespace {

std::string scratch_folder;
std::string scratch_path;

// The file goes first, since rmdir removes only an empty folder.
void remove_scratch() {
    unlink(scratch_path.c_str());
    rmdir(scratch_folder.c_str());
}

}  // namespace

const std::string& scratch_file(const std::uint8_t* data, std::size_t size) {
    if (scratch_path.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmir-fuzz-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so it needs a writable copy with a final
        // null.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) fail("cannot make a scratch folder");
        scratch_folder = buf.data();
        scratch_path = scratch_folder + "/input.txt";
        std::atexit(remove_scratch);
    }
    std::FILE* f = std::fopen(scratch_path.c_str(), "wb");
    if (f == nullptr) fail("cannot create the scratch file");
    if (size != 0 && std::fwrite(data, 1, size, f) != size) fail("cannot write the scratch file");
    if (std::fclose(f) != 0) fail("cannot close the scratch file");
    return scratch_path;
}

std::vector<std::string> model_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    // A line end at the very end opens no further line: "a\r\nb\n" gives "a" and "b", while "\n\r"
    // gives two empty lines.
    while (i < bytes.size() && bytes[i] != '\x1a') {
        std::size_t stop = i;
        while (stop < bytes.size() && bytes[stop] != '\r' && bytes[stop] != '\n' && bytes[stop] != '\x1a') ++stop;
        // Bytes past 255 are dropped, not carried into another line, as the scan resumes from
        // stop.
        lines.emplace_back(bytes.substr(i, std::min<std::size_t>(stop - i, 255)));
        if (stop == bytes.size() || bytes[stop] == '\x1a') break;
        i = stop + 1;
        if (bytes[stop] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
    }
    return lines;
}

void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "fuzz check failed: %s", what);
    if (!detail.empty()) {
        std::fprintf(stderr, ": \"");
        // Unsigned, so that byte 8Ch prints as \x8c and is not sign-extended.
        for (unsigned char c : detail) {
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') std::fputc(c, stderr);
            else std::fprintf(stderr, "\\x%02x", c);
        }
        std::fprintf(stderr, "\"");
    }
    std::fprintf(stderr, "\n");
    // abort() runs no exit handlers: the scratch folder goes now.
    if (!scratch_path.empty()) remove_scratch();
    std::abort();
}

}  // namespace fuzz

// The scripted console notes each write for the tests' trace of a save;
// the fuzz targets trace nothing.
namespace host_faults {
void note(const char*) {}
}  // namespace host_faults
