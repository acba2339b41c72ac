#include "binmacro/binary_macro.h"

#include "binmacro/binary_macro_texts.h"
#include "output/report.h"
#include "settings/derived.h"
#include "settings/settings.h"

using namespace binary_macro_text;

namespace {

// Record kinds: the first byte of each record.
constexpr std::uint8_t kEndOfMacro = 0x00;
constexpr std::uint8_t kSend = 0x02;
constexpr std::uint8_t kMacroCall = 0x22;

// The two fixed numbers that open every compiled macro.
constexpr std::uint16_t kMagic = 0x1C1F;
constexpr std::uint16_t kFormat = 0x0022;

FileReport create_failure() { return write_failure(create_failed, check_cause); }

// A failure of the host's: the report names the file and the cause.
FileReport create_failure(const files::OutputFile& file) {
    return naming_file(create_failure(), launcher_path(shown_extension), file.cause);
}

// A launcher with items left out would run wrongly on the terminal: the old
// file, if any, is better kept.
FileReport too_large_failure() {
    report_error_mark();
    return write_failure(too_large, check_cause);
}

}  // namespace

void append_byte(MacroImage& image, std::uint8_t b) {
    if (image.used >= kMacroImageSize) {
        image.incomplete = true;
        return;
    }
    image.bytes[image.used++] = b;
}

void append_word(MacroImage& image, std::uint16_t w) {
    if (image.used > kMacroImageSize - 2) {
        image.incomplete = true;
        return;
    }
    image.bytes[image.used++] = static_cast<std::uint8_t>(w & 0xFF);
    image.bytes[image.used++] = static_cast<std::uint8_t>(w >> 8);
}

void append_string(MacroImage& image, std::string_view s) {
    if (image.used > kMacroImageSize - 2 || s.size() > static_cast<std::size_t>(kMacroImageSize - 2 - image.used)) {
        image.incomplete = true;
        return;
    }
    for (char c : s) image.bytes[image.used++] = static_cast<std::uint8_t>(c);
    image.bytes[image.used++] = 0;
}

std::uint8_t variable_number(char name) {
    if (name >= 'A' && name <= 'Z') return static_cast<std::uint8_t>(name - 'A');
    return static_cast<std::uint8_t>(26 + (name - 'a'));
}

void build_macro_image(MacroImage& image) {
    static LauncherValues values;
    image.used = 0;
    image.incomplete = false;
    append_word(image, kMagic);
    append_word(image, kFormat);
    append_string(image, header);
    collect_launcher_values(values);
    for (const MacroVariable& variable : values.variables) {
        append_byte(image, kAssignRecord);
        append_byte(image, variable_number(variable.field->name));
        append_string(image, variable.value);
    }
    if (settings.options[kReverseConnection]) {
        append_byte(image, kSend);
        append_string(image, escape_byte);
    }
    append_byte(image, kMacroCall);
    append_string(image, main_macro);
    append_byte(image, kEndOfMacro);
}

void write_image_byte(files::OutputFile& file, std::uint8_t b) {
    char c = static_cast<char>(b);
    files::write_output(file, std::string_view(&c, 1));
}

FileReport check_binary_macro_fits() {
    static MacroImage image;
    // A header that names no file is refused by the writers themselves.
    if (!log_header_names_a_file()) return {};
    build_macro_image(image);
    if (!image.incomplete) return {};
    report_start(creating, launcher_path(shown_extension));
    return too_large_failure();
}

FileReport prepare_binary_macro(files::OutputFile& file) {
    static MacroImage image;
    files::discard_output(file);
    build_macro_image(image);
    bool names_a_file = log_header_names_a_file();
    bool created = names_a_file && !image.incomplete && files::create_output(file, launcher_path(file_extension));
    if (created) {
        for (std::uint16_t i = 0; i < image.used; ++i) write_image_byte(file, image.bytes[i]);
        if (files::finish_output(file)) return {};
    }
    // A failure is shown on the progress line the file would have had.
    report_start(creating, launcher_path(shown_extension));
    if (names_a_file && image.incomplete) return too_large_failure();
    if (created) report_error_mark();
    return names_a_file ? create_failure(file) : create_failure();
}

FileReport place_binary_macro(files::OutputFile& file) {
    // Only a complete file replaces the old one.
    return binary_macro_placed(file, files::place_output(file));
}

FileReport binary_macro_placed(const files::OutputFile& file, bool placed) {
    // The console shows the extension in lower case.
    report_start(creating, launcher_path(shown_extension));
    return report_written(placed, create_failure(file));
}

FileReport write_binary_macro() {
    static files::OutputFile file;
    FileReport report = prepare_binary_macro(file);
    if (report.ok()) report = place_binary_macro(file);
    return report;
}
