#include "check/check.h"

#include <cstdint>

#include "binmacro/binary_macro.h"
#include "check/check_texts.h"
#include "files/paths.h"
#include "output/console_output.h"
#include "output/report.h"
#include "platform/host.h"
#include "settings/derived.h"
#include "settings/macro_fields.h"
#include "settings/macro_source.h"
#include "settings/settings.h"

using namespace check_text;

namespace {

// The file on disk, one byte more than a compiled macro may have, so that
// a longer one is seen to differ.
struct DiskImage {
    std::uint8_t bytes[kMacroImageSize + 1];
    std::size_t used = 0;
};

enum class DiskRead { Read, Missing, Unreadable };

DiskRead read_disk_image(std::string_view path, DiskImage& disk) {
    char host[files::kHostPathBytes];
    disk.used = 0;
    if (!files::resolve_path(path, host, sizeof host)) return DiskRead::Unreadable;
    if (platform::file_kind(host) == platform::FileKind::Missing) return DiskRead::Missing;
    platform::FileHandle file;
    if (!platform::open_for_reading(host, file)) return DiskRead::Unreadable;
    for (;;) {
        std::size_t room = sizeof disk.bytes - disk.used;
        if (room == 0) break;
        std::ptrdiff_t n = platform::read_some(file, reinterpret_cast<char*>(disk.bytes) + disk.used, room);
        if (n < 0) {
            platform::close_file(file);
            return DiskRead::Unreadable;
        }
        if (n == 0) break;
        disk.used += static_cast<std::size_t>(n);
    }
    platform::close_file(file);
    return DiskRead::Read;
}

std::string_view bytes_of(const std::uint8_t* bytes, std::size_t n) {
    return {reinterpret_cast<const char*>(bytes), n};
}

// The assignment record at `at`, when there is a whole one: the variable's
// number and value, and `at` moved past it.
bool next_assignment(std::string_view image, std::size_t& at, std::uint8_t& number, std::string_view& value) {
    if (at + 1 >= image.size() || image[at] != static_cast<char>(kAssignRecord)) return false;
    std::size_t end = image.find('\0', at + 2);
    if (end == std::string_view::npos) return false;
    number = static_cast<std::uint8_t>(image[at + 1]);
    value = image.substr(at + 2, end - at - 2);
    at = end + 1;
    return true;
}

// The value of the first assignment to a variable, found by walking the
// assignments after the fixed header; false when there is none (or the
// records stop making sense before it).
bool find_value(std::string_view image, char name, std::string_view& value) {
    std::size_t at = kMacroHeaderBytes;
    std::uint8_t number = 0;
    while (next_assignment(image, at, number, value))
        if (number == variable_number(name)) return true;
    return false;
}

// What is left once every assignment of a launcher variable is taken out:
// the header, the other records and anything after them.
bool same_besides_variables(std::string_view a, std::string_view b) {
    auto after_assignments = [](std::string_view image) {
        std::size_t at = kMacroHeaderBytes;
        std::uint8_t number = 0;
        std::string_view value;
        while (next_assignment(image, at, number, value)) {
        }
        return at < image.size() ? image.substr(at) : std::string_view{};
    };
    if (a.substr(0, kMacroHeaderBytes) != b.substr(0, kMacroHeaderBytes)) return false;
    return after_assignments(a) == after_assignments(b);
}

// A password never reaches the console: the login password whole, and in
// the board lists each entry's part after ";" up to its blank.
bool is_password_variable(char name) { return name == 'P' || name == 'U' || name == 'V' || name == 'W'; }

void write_shown_value(std::string_view value, char name) {
    Line piece;
    bool secret = name == 'P';
    for (char c : value) {
        if (name != 'P' && is_password_variable(name)) {
            if (c == ';') secret = true;
            if (c == ' ') secret = false;
        }
        char shown = secret && c != ';' ? '*' : c;
        append_shown(piece, std::string_view(&shown, 1));
        if (piece.size() == Line::capacity) {
            console_write(piece);
            piece.clear();
        }
    }
    console_write(piece);
}

void write_side(std::string_view label, bool present, std::string_view value, char name) {
    console_write(label);
    if (!present) {
        console_write(no_value);
        return;
    }
    console_write(quote);
    write_shown_value(value, name);
    console_write(quote);
}

void show_differences(std::string_view disk, std::string_view built) {
    bool any = false;
    for (const MacroField& field : kMacroFields) {
        char name = field.name;
        std::string_view on_disk, from_source;
        bool disk_has = find_value(disk, name, on_disk);
        bool source_has = find_value(built, name, from_source);
        if (disk_has == source_has && on_disk == from_source) continue;
        any = true;
        console_write(variable_indent);
        console_write(std::string_view(&name, 1));
        write_side(disk_value, disk_has, on_disk, name);
        write_side(source_value, source_has, from_source, name);
        console_line();
    }
    if (!any || !same_besides_variables(disk, built)) console_line(other_records);
}

void show_notes(const ReadNotes& notes) {
    for (int i = 0; i < notes.count; ++i) {
        const ReadNote& n = notes.notes[i];
        Line line(note_indent);
        append_decimal(line, static_cast<unsigned long>(n.line));
        line.append(note_line);
        switch (n.kind) {
        case ReadNoteKind::LineCut: line.append(line_cut); break;
        case ReadNoteKind::UnknownName: line.append(unknown_name); break;
        case ReadNoteKind::ValueCut: line.append(n.name == 0 ? title_cut : value_cut); break;
        case ReadNoteKind::HalfCharacter: line.append(half_character); break;
        case ReadNoteKind::BoardBeyond: line.append(board_beyond); break;
        }
        if (n.name != 0) append_shown(line, std::string_view(&n.name, 1));
        console_line(line);
    }
    if (notes.more == 0) return;
    Line more(more_notes_before);
    append_decimal(more, static_cast<unsigned long>(notes.more));
    more.append(more_notes_after);
    console_line(more);
}

// The source, the compiled macro it stands for (none when the source
// cannot be read) and how the pair stands.
void show_result(std::string_view source, std::string_view binary, std::string_view result) {
    console_write(checking);
    console_write_name(source);
    if (!binary.empty()) {
        console_write(pair_gap);
        console_write_name(binary);
    }
    console_write(result_gap);
    console_line(result);
}

// The .mac files of a folder, one at a time in the order of their names:
// each pass takes the smallest name after the last one, so that nothing
// needs to be kept but that name.
bool next_source_name(const char* folder, HostPath& name) {
    platform::FileHandle listing;
    if (!platform::open_directory(folder, listing)) return false;
    HostPath entry, best;
    bool found = false;
    while (platform::next_directory_entry(listing, entry)) {
        std::string_view e = entry.view();
        if (e.size() <= source_pattern.size() ||
            !equal_ignoring_ascii_case(e.substr(e.size() - source_pattern.size()), source_pattern))
            continue;
        if (!name.empty() && e <= name.view()) continue;
        if (found && e >= best.view()) continue;
        best = entry;
        found = true;
    }
    platform::close_directory(listing);
    if (found) name = best;
    return found;
}

bool check_read_launcher(std::string_view source_path) {
    static ReadNotes notes;
    static MacroImage built;
    static DiskImage disk;
    notes = ReadNotes{};
    keep_read_notes(&notes);
    hold_progress_lines(true);
    FileReport read = read_macro_source(source_path);
    hold_progress_lines(false);
    keep_read_notes(nullptr);
    if (!read.ok()) {
        show_result(source_path, {}, unreadable);
        return false;
    }
    build_macro_image(built);
    HostPath binary = launcher_path(binary_extension);
    HostPath shown = launcher_path(shown_binary_extension);
    bool in_step = false;
    switch (read_disk_image(binary, disk)) {
    case DiskRead::Missing:
        show_result(source_path, shown, missing);
        break;
    case DiskRead::Unreadable:
        show_result(source_path, shown, unreadable);
        break;
    case DiskRead::Read: {
        std::string_view on_disk = bytes_of(disk.bytes, disk.used);
        std::string_view from_source = bytes_of(built.bytes, built.used);
        in_step = !built.incomplete && on_disk == from_source;
        show_result(source_path, shown, in_step ? in_step_text : out_of_step);
        if (built.incomplete) console_line(too_large);
        if (!in_step) show_differences(on_disk, from_source);
        break;
    }
    }
    show_notes(notes);
    return in_step;
}

}  // namespace

bool check_launcher(std::string_view source_path) {
    // What ZOR.CFG gave stands for each launcher of a folder as it does for
    // a run: its folders, until the source's own $y.
    static HostPath macro_directory;
    static Text<67> text_directory;
    macro_directory = settings.macro_directory;
    text_directory = settings.text_directory;
    clear_launcher();
    settings.macro_directory = macro_directory;
    settings.text_directory = text_directory;
    bool in_step = check_read_launcher(source_path);
    settings.text_directory = text_directory;
    return in_step;
}

bool check_folder(std::string_view folder_path) {
    // Each launcher's check starts its settings afresh: the folder is kept
    // apart from them.
    static HostPath folder;
    folder = folder_path;
    char host[files::kHostPathBytes];
    if (!files::resolve_path(folder, host, sizeof host)) host[0] = '\0';
    HostPath name;
    int checked = 0, failed = 0;
    while (next_source_name(host, name)) {
        HostPath path(folder);
        path.append(name);
        settings.macro_directory = folder;
        ++checked;
        if (!check_launcher(path)) ++failed;
    }
    Line count(count_before);
    append_decimal(count, static_cast<unsigned long>(checked));
    count.append(count_middle);
    append_decimal(count, static_cast<unsigned long>(failed));
    count.append(count_after);
    console_line(count);
    return failed == 0;
}
