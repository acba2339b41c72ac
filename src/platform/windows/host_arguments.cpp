// The program's arguments, taken from the wide command line.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>

#include "platform/host.h"
#include "platform/windows/wide.h"

namespace platform {

// Nothing to arrange: Windows ends no program for a file-size limit, and
// its console's control handler restores the console.
void start_program() {}

void command_line(int& argc, char**& argv) {
    // The narrow arguments went through the system's ANSI code page, which
    // loses Japanese names on most systems: take the wide ones instead.
    // Allocated once at start-up and kept for the whole run.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;
    char** args = static_cast<char**>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(char*)));
    for (int i = 0; args != nullptr && i < count; ++i) {
        std::size_t units = std::wcslen(wide[i]);
        std::size_t room = units * 5 + 1;  // a unit cp932 lacks is kept in five bytes
        args[i] = static_cast<char*>(std::malloc(room));
        if (args[i] == nullptr) {
            args = nullptr;
            break;
        }
        // The arguments are names: one in a folder that cp932 cannot
        // spell keeps its characters, to open the file it names.
        std::size_t n = 0;
        if (!windows_host::to_program_bytes({wide[i], units}, args[i], room, n)) args[i][0] = '\0';
    }
    LocalFree(wide);
    if (args == nullptr) return;  // out of memory at start-up: keep the narrow ones
    argc = count;
    argv = args;
}

}  // namespace platform
