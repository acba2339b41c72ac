# Cross build for 64-bit Windows from Debian with mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix flavour of the compiler, whose thread model gives std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMIR_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMIR_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMIR_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMIR_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMIR_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery run the Windows programs under wine, in a prefix
# of the build folder's own (made by tools/test-windows before the first run).
find_program(VELMIR_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
if(VELMIR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine ${VELMIR_WINE})
endif()
