#pragma once
// The launcher as the terminal's compiled macro (<log_header>.MBC): the same
// assignments as the macro source, as byte records, in at most 1024 bytes.
#include <cstdint>
#include <string_view>

#include "binmacro/binary_macro_texts.h"
#include "files/output_file.h"
#include "output/report.h"
#include "settings/derived.h"

inline constexpr std::uint16_t kMacroImageSize = 1024;
// The fixed start of every compiled macro: its two numbers and the header
// text with its 00h. The records follow.
inline constexpr std::size_t kMacroHeaderBytes = 2 + 2 + binary_macro_text::header.size() + 1;
// The record that assigns a variable: this byte, the variable's number,
// the value and 00h.
inline constexpr std::uint8_t kAssignRecord = 0x0A;

// The whole file, assembled before anything is written.
struct MacroImage {
    std::uint8_t bytes[kMacroImageSize];
    std::uint16_t used = 0;
    bool incomplete = false;  // an item did not fit and was left out
};

// Each appends its whole item or, when it does not fit, nothing (and marks
// the image incomplete). A string keeps one byte of the image free.
void append_byte(MacroImage& image, std::uint8_t b);
void append_word(MacroImage& image, std::uint16_t w);  // low byte first
void append_string(MacroImage& image, std::string_view s);  // then 00h

// The terminal's number of a macro variable: A to Z are 0 to 25, a to z 26
// to 51.
std::uint8_t variable_number(char name);
// Assembles the launcher from the settings.
void build_macro_image(MacroImage& image);

// Writes one byte of the image; a failure stays with the file until its
// commit.
void write_image_byte(files::OutputFile& file, std::uint8_t b);

// Whether the launcher fits in its 1024 bytes. Asked before either file is
// written, so that a .MAC never stands beside an .MBC of another launcher;
// when it does not fit, the progress line of the .MBC ends in "Error" and
// the report comes back.
FileReport check_binary_macro_fits();
// Writes <macro_directory><log_header>.MBC; an old file is replaced only by
// a complete new one.
FileReport write_binary_macro();
// The same in two steps, for the launcher pair: the file is assembled and
// its temporary written, synced and closed without a word on the console
// (a failure shows its progress line with the report), and later the
// progress line and the putting in place.
FileReport prepare_binary_macro(files::OutputFile& file);
FileReport place_binary_macro(files::OutputFile& file);
// The progress line of a file the pair put in place, or failed to.
FileReport binary_macro_placed(const files::OutputFile& file, bool placed);
