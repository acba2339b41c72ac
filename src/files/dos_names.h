#pragma once
// Which texts DOS can carry as a file name.
#include <string_view>

namespace files {

// The output files are named after the log header, in the macro directory,
// and the terminal opens them under DOS: the header must be a name DOS can
// carry. Control bytes, the characters DOS forbids in names (the wildcards
// and separators among them) and a dot (the header is the name in front of
// the extension) make it none, and so does a lead byte without its second
// byte. So do bytes that are no cp932 character (the same launcher is
// refused on every host, not written on one and failing on another) and
// the names of DOS devices, whose "file" the terminal would never open.
bool names_a_dos_file(std::string_view header);
// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, in any case: with any
// extension DOS opens the device, not a file.
bool is_dos_device_name(std::string_view header);

}  // namespace files
