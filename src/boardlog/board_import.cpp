// The board list refreshed from a capture log of the host's board listing.
//
// The host lists its boards between a start marker (the NEWS prompt, or a
// table header followed by its dashed rule) and an end marker (the end of
// the board search, or a second rule). Each board row starts with "#" and a
// three-byte number; those four bytes identify the board. Boards already in
// the list keep their place, search flag and password; new ones are added at
// the end; boards the log does not show are dropped.
//
// In the NAVO form every listing line carries one byte ("*" or a blank)
// before the board number, and its rule has five dashes.
#include "boardlog/board_import.h"

#include <cstring>


#include "boardlog/boardlog_texts.h"
#include "files/line_reader.h"
#include "output/report.h"
#include "settings/settings.h"

namespace {

// The columns of the rule "---- -------- ----...": number, name, title.
constexpr std::size_t kTitleBytes = 46;
// A " ･" at or before this byte is part of the name, not the end of the title.
constexpr std::size_t kEarliestTitleEnd = 15;

struct WorkRow {
    BoardEntry entry;
    bool seen = false;
    // The board number (the title's first 4 bytes) as one word, so that a
    // board line finds its row without a string compare per row; 0 when the
    // title is shorter than that and matches nothing.
    std::uint32_t number = 0;
};

std::uint32_t number_of(std::string_view title) {
    if (title.size() < 4) return 0;
    std::uint32_t n;
    std::memcpy(&n, title.data(), 4);
    return n;
}

void set_title(WorkRow& row, std::string_view title) {
    row.entry.title = title;
    row.number = number_of(title);
}

// The board table as it is rebuilt; it replaces the real one only once the
// whole log was read. Static: it is far too big for a small stack.
struct WorkCopy {
    WorkRow rows[kMaxBoards + 1];  // rows 1 to 100
    int count = 0;
    // Rows by board number, open addressing: 0 is an empty place, else the
    // first row with that number (as a search from row 1 would find it).
    std::uint8_t by_number[256];
};

WorkCopy work;
files::TextReader reader;
FileReport failure;
bool in_listing = false;

std::size_t place_of(std::uint32_t number) { return (number * 2654435761u) >> 24; }

// The first row with this board number, or 0.
int find_row(std::uint32_t number) {
    for (std::size_t at = place_of(number);; at = (at + 1) % sizeof work.by_number) {
        int row = work.by_number[at];
        if (row == 0 || work.rows[row].number == number) return row;
    }
}

// Makes row findable by its number, unless an earlier row has that number.
void index_row(int row) {
    std::uint32_t number = work.rows[row].number;
    if (number == 0) return;  // a title too short to have one matches nothing
    std::size_t at = place_of(number);
    while (work.by_number[at] != 0) {
        if (work.rows[work.by_number[at]].number == number) return;
        at = (at + 1) % sizeof work.by_number;
    }
    work.by_number[at] = static_cast<std::uint8_t>(row);
}

// Ends the reading with a failure that end_board_import returns: nothing
// more is read, and the board list stays as it was.
void stop_reading(std::string_view message) { failure = stop_reported_read(reader, message); }

constexpr char kEsc = '\x1b';

// The next line as it stands in the log, a view of the reader's buffer;
// false at the end of the log.
bool next_raw_line(std::string_view& line) {
    return next_reported_line(reader, line, failure, boardlog_text::log_read_failed);
}

// Reads the next line with the capture's escape sequences removed.
bool next_line(Line& line) {
    std::string_view raw;
    if (!next_raw_line(raw)) return false;
    line = strip_ansi(raw);
    return true;
}

bool is_navo_prefix(char c) { return c == '*' || c == ' '; }

// Board lines and the markers that end a listing begin with "#", "B" or
// "-" (every marker that can start one, and both table headers, begin with
// "N": may_be_n_marker).
bool may_end_or_fill_listing(char c, bool in_listing) {
    return in_listing && (c == '#' || c == 'B' || c == '-');
}

// The cleaned line begins with the bytes up to the next ESC, as they stand:
// a line that begins with "N" matters only when those bytes agree with a
// marker or header that begins so, as far as both go.
bool may_be_n_marker(std::string_view rest) {
    using namespace boardlog_text;
    for (std::string_view marker : {news_start, news_start_dated, plain_header, navo_header}) {
        std::size_t k = 0;
        while (k < marker.size() && k < rest.size() && rest[k] != kEsc && rest[k] == marker[k]) ++k;
        if (k == marker.size() || k == rest.size() || rest[k] == kEsc) return true;
    }
    return false;
}

bool is_colour_byte(char c) { return (c >= '0' && c <= '9') || c == ';'; }

// Most lines of a capture are chat and menus. The escape removal only ever
// cuts out runs that begin with an ESC byte, so the first byte after the
// colour sequences ("\e[", digits and ";", "m") opening a line is where the
// cleaned line begins, also when one erase sequence stands among them (a
// screen erase often opens a page): that is the first of its kind in the
// line, taken out with nothing before it but colours, which it cannot join
// into a new sequence, and each colour sequence ends at its own "m". Two
// erase sequences may leave one whose "m" is anywhere further on. When the
// first byte is known and no board line or marker that could change
// anything now begins with it, the line is passed over without removing its
// escapes. Anything less plain (a second erase sequence, an ESC right after
// the colours, a sequence that is neither) takes the full removal.
bool may_matter(std::string_view line, bool in_listing) {
    std::size_t i = 0;
    bool erased = false;
    while (i + 1 < line.size() && line[i] == kEsc && line[i + 1] == '[') {
        if (is_erase_sequence(line.substr(i))) {
            if (erased) return true;
            erased = true;
            i += line[i + 2] == '*' ? 3 : 4;
            continue;
        }
        std::size_t m = i + 2;
        while (m < line.size() && is_colour_byte(line[m])) ++m;
        if (m == line.size() || line[m] != 'm') return true;
        i = m + 1;
    }
    if (i < line.size() && run_options.navo_mode && is_navo_prefix(line[i])) ++i;
    if (i >= line.size()) return false;
    if (line[i] == 'N') return may_be_n_marker(line.substr(i));
    return line[i] == kEsc || may_end_or_fill_listing(line[i], in_listing);
}

// Outside a listing only a start marker or a table header can change
// anything, and each begins with "N": right at the start, after colour
// sequences, or after the NAVO form's extra byte. Those are the lines the
// reader stops at; inside a listing every line is read.
std::string_view first_bytes_outside_listing() { return run_options.navo_mode ? "N\x1b* " : "N\x1b"; }

// "#" and three bytes, then the first blank of the line.
bool is_board_line(std::string_view line) {
    return line.size() >= 5 && line[0] == '#' && line.find(' ') == 4;
}

void take_board_line(std::string_view line) {
    std::size_t p = last_pos(boardlog_text::title_end_mark, line);
    std::string_view cut = p > kEarliestTitleEnd ? line.substr(0, p - 1) : line.substr(0, kTitleBytes);
    if (!cut.empty() && cut.back() == ' ') cut.remove_suffix(1);  // one blank only
    // The title's number goes into the compiled macro, which ends a value at
    // a 00h byte.
    Line title = without_nul_bytes(cut);

    // A board line has at least its number and a blank, so the key is the
    // full 4 bytes.
    if (int found = find_row(number_of(title))) {
        set_title(work.rows[found], title);  // the same number: the row stays findable
        work.rows[found].seen = true;
        return;
    }
    if (work.count == kMaxBoards) {
        stop_reading(boardlog_text::too_many_boards);
        return;
    }
    WorkRow& row = work.rows[++work.count];
    set_title(row, title);
    row.entry.password.clear();
    row.entry.search = false;
    row.seen = true;
    index_row(work.count);
}

// After a table header the very next line decides: its rule opens the
// listing; anything else leaves the listing state as it was. That line is
// examined no further.
void check_rule_after_header(std::string_view rule) {
    Line next;
    if (next_line(next) && starts_with(next, rule)) in_listing = true;
}

void apply_markers(std::string_view line) {
    using namespace boardlog_text;
    // Every marker begins with "N", "B" or "-".
    if (line.empty() || (line[0] != 'N' && line[0] != 'B' && line[0] != '-')) return;
    if (starts_with(line, news_start) || starts_with(line, news_start_dated)) {
        in_listing = true;
    } else if (starts_with(line, search_ended)) {
        in_listing = false;
    } else if (starts_with(line, plain_header)) {
        check_rule_after_header(plain_rule);
    } else if (starts_with(line, plain_rule)) {
        in_listing = false;
    } else if (starts_with(line, navo_header)) {
        run_options.navo_mode = true;
        check_rule_after_header(navo_rule);
    } else if (starts_with(line, navo_rule)) {
        in_listing = false;
    }
}

bool any_board_seen() {
    for (int i = 1; i <= work.count; ++i)
        if (work.rows[i].seen) return true;
    return false;
}

void rebuild_board_table() {
    int count = 0;
    for (int i = 1; i <= work.count; ++i) {
        const WorkRow& row = work.rows[i];
        if (row.seen) settings.boards[++count] = row.entry;
    }
    settings.board_count = static_cast<std::int16_t>(count);
}

}  // namespace

FileReport begin_board_import(std::string_view log_name) {
    if (!files::open_text(reader, log_name)) return open_failure(boardlog_text::log_open_failed);
    failure = {};
    work.count = settings.board_count;
    for (int i = 1; i <= kMaxBoards; ++i) {
        work.rows[i].entry = settings.boards[i];
        work.rows[i].number = number_of(settings.boards[i].title);
        work.rows[i].seen = false;
    }
    std::memset(work.by_number, 0, sizeof work.by_number);
    for (int i = 1; i <= work.count; ++i) index_row(i);
    in_listing = false;
    report_start(boardlog_text::log_reading, log_name);
    return {};
}

bool next_log_line(std::string_view& raw) { return next_raw_line(raw); }

void examine_log_line(std::string_view raw) {
    Line line = strip_ansi(raw);
    std::string_view rest = line;
    if (run_options.navo_mode && !rest.empty() && is_navo_prefix(rest[0])) rest.remove_prefix(1);
    if (in_listing && is_board_line(rest)) take_board_line(rest);
    apply_markers(rest);
}

FileReport end_board_import() {
    if (!failure.ok()) return failure;
    // A log without a single board line (empty, a binary file, a capture
    // of something else) says nothing about the boards: taken as the truth
    // it would drop every one of them with its password.
    if (!any_board_seen()) return stop_reported_read(reader, boardlog_text::log_without_boards);
    rebuild_board_table();
    finish_reported_read(reader);
    return {};
}

FileReport import_board_list(std::string_view log_name) {
    FileReport opened = begin_board_import(log_name);
    if (!opened.ok()) return opened;
    files::watch_first_bytes(reader, first_bytes_outside_listing());
    bool navo_mode = run_options.navo_mode;
    std::string_view raw;
    for (;;) {
        if (!in_listing) files::skip_unwatched_lines(reader);
        if (!next_raw_line(raw)) break;
        if (!may_matter(raw, in_listing)) continue;
        examine_log_line(raw);
        if (run_options.navo_mode != navo_mode) {
            navo_mode = run_options.navo_mode;
            files::watch_first_bytes(reader, first_bytes_outside_listing());
        }
    }
    return end_board_import();
}
