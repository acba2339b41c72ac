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
constexpr std::uint8_t kAssign = 0x0A;
constexpr std::uint8_t kMacroCall = 0x22;

// The two fixed numbers that open every compiled macro.
constexpr std::uint16_t kMagic = 0x1C1F;
constexpr std::uint16_t kFormat = 0x0022;

[[noreturn]] void fail_written(platform::OutputFile& file) {
    platform::discard_output(file);
    report_error_mark();
    report_create_failure();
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
        append_byte(image, kAssign);
        append_byte(image, variable_number(variable.name));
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

void write_image_byte(platform::OutputFile& file, std::uint8_t b) {
    char c = static_cast<char>(b);
    if (!platform::write_output(file, std::string_view(&c, 1))) fail_written(file);
}

void report_create_failure() {
    console_line(create_failed);
    fail_with(check_cause);
}

void write_binary_macro() {
    static MacroImage image;
    static platform::OutputFile file;
    Line path = launcher_path(file_extension);
    // The console shows the extension in lower case.
    Line shown = launcher_path(shown_extension);
    report_start(creating, shown);
    build_macro_image(image);
    if (!log_header_names_a_file()) report_create_failure();
    // A launcher with items left out would run wrongly on the terminal: the
    // old file, if any, is better kept.
    if (image.incomplete) {
        report_error_mark();
        console_line(too_large);
        fail_with(check_cause);
    }
    if (!platform::create_output(file, path)) report_create_failure();
    for (std::uint16_t i = 0; i < image.used; ++i) write_image_byte(file, image.bytes[i]);
    if (!platform::commit_output(file)) {
        report_error_mark();
        report_create_failure();
    }
    report_completed();
}
