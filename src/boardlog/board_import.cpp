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

#include <bit>
#include <cstring>
#include <type_traits>


#include "boardlog/boardlog_texts.h"
#include "files/line_reader.h"
#include "files/paths.h"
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
    // Where the log goes on after the latest board line of the row
    // (files::kNowhere before one), and whether the NAVO form was on there.
    std::uint64_t after_line = files::kNowhere;
    bool navo_after_line = false;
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
std::string_view log_path;  // the name the import was given, for its report
FileReport failure;
bool in_listing = false;
// The row of the board line the last line examined was, or 0.
int taken_row = 0;
// Counts the changes to the rows (a title that changes, a row added).
std::uint64_t rows_changed = 0;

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

void index_rows() {
    std::memset(work.by_number, 0, sizeof work.by_number);
    for (int i = 1; i <= work.count; ++i) index_row(i);
}

// The first row whose title begins with the key, the first 4 bytes of the
// title a board line gives, or 0. Only a number with a 00h byte in it (which
// the title loses) gives a shorter key; such a key is looked for row by row.
int find_row_of(std::string_view title) {
    if (title.size() >= 4) return find_row(number_of(title));
    for (int i = 1; i <= work.count; ++i)
        if (starts_with(work.rows[i].entry.title, title)) return i;
    return 0;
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

// The byte in front of each listing line of the NAVO form.
constexpr std::string_view kNavoPrefixes = "* ";

bool is_navo_prefix(char c) { return kNavoPrefixes.find(c) != std::string_view::npos; }

// The lines that can change anything, by what they begin with (after the
// escape removal and the NAVO form's extra byte): the markers, in the order
// in which they are tried, and the board lines.
enum class Effect { Open, Close, PlainHeader, NavoHeader, BoardLine };

struct LineRule {
    std::string_view start;
    Effect effect;
};

constexpr std::string_view kBoardLineStart = "#";

constexpr LineRule kLineRules[] = {
    {boardlog_text::news_start, Effect::Open},          {boardlog_text::news_start_dated, Effect::Open},
    {boardlog_text::search_ended, Effect::Close},       {boardlog_text::plain_header, Effect::PlainHeader},
    {boardlog_text::plain_rule, Effect::Close},         {boardlog_text::navo_header, Effect::NavoHeader},
    {boardlog_text::navo_rule, Effect::Close},          {kBoardLineStart, Effect::BoardLine},
};

constexpr std::size_t kLongestRule = [] {
    std::size_t n = 0;
    for (const LineRule& rule : kLineRules) n = rule.start.size() > n ? rule.start.size() : n;
    return n;
}();

// Outside a listing only a start marker or a table header changes the
// state; inside one a start marker changes nothing, but a header still takes
// the line after it.
constexpr bool can_change(Effect effect, bool in_listing) {
    switch (effect) {
    case Effect::Open: return !in_listing;
    case Effect::PlainHeader:
    case Effect::NavoHeader: return true;
    case Effect::Close:
    case Effect::BoardLine: return in_listing;
    }
    return true;
}

// Whether a line that begins with `known` (and may go on when `open`) can
// begin with `start`: they agree as far as both go.
bool may_begin_with(std::string_view known, bool open, std::string_view start) {
    std::size_t k = 0;
    while (k < known.size() && k < start.size() && known[k] == start[k]) ++k;
    return k == start.size() || (k == known.size() && open);
}

// The bytes that a line that can change anything begins with, outside a
// listing [0] and inside one [1]; `whole` when such a rule is that byte
// alone (a board line's "#"), so that the byte decides.
struct FirstBytes {
    bool in[2][256] = {};
    bool whole[2][256] = {};
};

constexpr FirstBytes kFirstBytes = [] {
    FirstBytes f;
    for (int inside = 0; inside < 2; ++inside)
        for (const LineRule& rule : kLineRules) {
            if (!can_change(rule.effect, inside != 0)) continue;
            f.in[inside][static_cast<unsigned char>(rule.start[0])] = true;
            if (rule.start.size() == 1) f.whole[inside][static_cast<unsigned char>(rule.start[0])] = true;
        }
    return f;
}();

// The first 8 bytes as one word: every rule but the one-byte one is longer.
constexpr std::size_t kHeadBytes = 8;

constexpr std::uint64_t head_word(std::string_view s) {
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        std::uint64_t word;
        std::memcpy(&word, s.data(), kHeadBytes);
        return word;
    }
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < kHeadBytes; ++i) word |= std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
    return word;
}

// The rules that can change anything, outside a listing [0] and inside one
// [1], without the one-byte rule (the first byte decides that one), and
// their first 8 bytes.
struct RuleStarts {
    std::string_view start[2][std::size(kLineRules)];
    std::uint64_t head[2][std::size(kLineRules)] = {};
    std::size_t count[2] = {};
};

constexpr RuleStarts kRuleStarts = [] {
    RuleStarts r;
    for (int inside = 0; inside < 2; ++inside)
        for (const LineRule& rule : kLineRules)
            if (can_change(rule.effect, inside != 0) && rule.start.size() > 1) {
                if (rule.start.size() < kHeadBytes) throw "a rule shorter than its head word";
                r.head[inside][r.count[inside]] = head_word(rule.start);
                r.start[inside][r.count[inside]++] = rule.start;
            }
    return r;
}();

// The top bit of each byte of the word that is ESC, and maybe of bytes above
// the first ESC: the lowest bit set marks the first.
constexpr std::uint64_t esc_bits(std::uint64_t word) { return bytes_equal_bits(word, kEsc); }

// Whether one of the 8 bytes of the word is ESC.
constexpr bool has_esc(std::uint64_t word) { return esc_bits(word) != 0; }

// The first 8 bytes of what the removal leaves of `rest` (8 bytes or more,
// its first 8 in `raw`, an ESC among them) when that ESC opens a colour
// sequence and the bytes that fill the 8 after it are in `rest` and free of
// ESC: the common coloured marker start, read without a byte loop. 0 (the
// head of no rule) otherwise.
std::uint64_t head_past_colour(std::string_view rest, std::uint64_t raw) {
    std::size_t esc = static_cast<std::size_t>(__builtin_ctzll(esc_bits(raw))) / 8;
    std::size_t end = colour_sequence_end(rest, esc);
    if (esc == 0 || end == esc || rest.size() - end < kHeadBytes) return 0;
    std::uint64_t after = head_word(rest.substr(end)) & (~std::uint64_t{0} >> (8 * esc));
    if (has_esc(after)) return 0;
    return (raw & (~std::uint64_t{0} >> (8 * (kHeadBytes - esc)))) | (after << (8 * esc));
}

bool may_begin_a_rule(std::string_view known, bool open, bool in_listing) {
    for (std::size_t k = 0; k < kRuleStarts.count[in_listing]; ++k)
        if (may_begin_with(known, open, kRuleStarts.start[in_listing][k])) return true;
    return false;
}

bool has_rule_head(std::uint64_t head, bool in_listing) {
    bool any = false;
    for (std::size_t k = 0; k < kRuleStarts.count[in_listing]; ++k) any |= head == kRuleStarts.head[in_listing][k];
    return any;
}

// Whether the cleaned line, which begins with `rest` up to its next ESC,
// can begin with a rule of the listing state. Out of line: few lines get
// this far.
[[gnu::noinline]] bool may_begin_rule(std::string_view rest, bool in_listing) {
    rest = rest.substr(0, Line::capacity);
    // Most such lines ("No", "NEWS" in chat) part from every rule within 8
    // bytes; free of ESC, those bytes are the cleaned line's own.
    if (rest.size() >= kHeadBytes) {
        std::uint64_t raw = head_word(rest);
        std::uint64_t head = has_esc(raw) ? head_past_colour(rest, raw) : raw;
        if (head != 0 && !has_rule_head(head, in_listing)) return false;
    }
    // A colour sequence goes whole and nothing else with it: the removal
    // takes out the first "\e[" up to the next "m", and that is where every
    // sequence in front of it has gone and its own "m" stands. What follows
    // is read on, the first 8 bytes of it judged first; any other ESC hides
    // what the removal leaves. (A colour change amid a marker's text: the
    // marker's line may matter after all.)
    char cleaned[kLongestRule];
    std::size_t n = 0, i = 0;
    for (std::size_t limit : {kHeadBytes, kLongestRule}) {
        while (i < rest.size() && n < limit) {
            if (rest[i] != kEsc) {
                cleaned[n++] = rest[i++];
                continue;
            }
            std::size_t end = colour_sequence_end(rest, i);
            if (end == i) return may_begin_a_rule(std::string_view(cleaned, n), true, in_listing);
            i = end;
        }
        if (limit == kHeadBytes && n == kHeadBytes && !has_rule_head(head_word({cleaned, n}), in_listing))
            return false;
    }
    return may_begin_a_rule(std::string_view(cleaned, n), false, in_listing);
}

// Most lines of a capture are chat and menus. What the escape removal
// leaves of a line begins with bytes that can be read off the raw line
// (cleaned_start): when no rule of the listing state can begin so, the line
// is passed over without removing its escapes. Anything less plain takes the
// full removal.
bool may_matter(std::string_view line, bool in_listing) {
    std::size_t at = cleaned_start(line);
    if (at == kUnclear) return true;
    std::size_t i = at;
    if (run_options.navo_mode && i < line.size() && is_navo_prefix(line[i])) ++i;
    if (i == line.size()) return false;
    // Past the NAVO form's byte an ESC hides what follows; an ESC that the
    // removal leaves at the start begins no rule.
    if (line[i] == kEsc) return i != at;
    unsigned char first = static_cast<unsigned char>(line[i]);
    return kFirstBytes.whole[in_listing][first] ||
           (kFirstBytes.in[in_listing][first] && may_begin_rule(line.substr(i), in_listing));
}

bool may_matter_outside_listing(std::string_view line) { return may_matter(line, false); }

// The starts of the lines the reader hands out outside a listing: the first
// 8 bytes of the rules there (each is longer), in the NAVO form also behind
// its extra byte. What the escape removal leaves of a line begins at the
// line's start or right after a removed stretch, and a stretch begins with
// ESC, so a rule's bytes stand one after another there up to the first ESC;
// a colour sequence there goes whole (see may_begin_rule), and the rule's
// bytes go on behind it. Only there do they count; each line with one there
// is judged by may_matter, still inside the reader.
std::size_t colour_sequence_at(std::string_view rest) { return colour_sequence_end(rest, 0); }

void watch_outside_listing() {
    constexpr std::size_t kBytes = files::WatchSet::kStartBytes;
    static_assert(kBytes == kHeadBytes, "a start is a rule's head");
    char bytes[files::WatchSet::kMaxStarts][kBytes];
    std::string_view starts[files::WatchSet::kMaxStarts];
    std::size_t n = 0;
    auto add = [&](std::string_view prefix, std::string_view start) {
        if (n == std::size(starts)) return;
        std::size_t size = 0;
        for (char c : prefix) bytes[n][size++] = c;
        for (char c : start.substr(0, kBytes - size)) bytes[n][size++] = c;
        std::string_view made(bytes[n], size);
        for (std::size_t k = 0; k < n; ++k)
            if (starts[k] == made) return;
        starts[n++] = made;
    };
    for (const LineRule& rule : kLineRules) {
        if (!can_change(rule.effect, false)) continue;
        add({}, rule.start);
        if (run_options.navo_mode)
            for (std::size_t k = 0; k < kNavoPrefixes.size(); ++k) add(kNavoPrefixes.substr(k, 1), rule.start);
    }
    files::watch_line_starts(reader, starts, n, kStripAnsiEnds, std::string_view(&kEsc, 1),
                             may_matter_outside_listing, colour_sequence_at);
}

// "#" and three bytes, then the first blank of the line.
bool is_board_line(std::string_view line) {
    return line.size() >= 5 && starts_with(line, kBoardLineStart) && line.find(' ') == 4;
}

// The title of the last board line taken.
Line taken_title;

void take_title(std::string_view title);

void take_board_line(std::string_view line) {
    std::size_t p = last_pos(boardlog_text::title_end_mark, line);
    std::string_view cut = p > kEarliestTitleEnd ? line.substr(0, p - 1) : line.substr(0, kTitleBytes);
    if (!cut.empty() && cut.back() == ' ') cut.remove_suffix(1);  // one blank only
    // The title's number goes into the compiled macro, which ends a value at
    // a 00h byte.
    taken_title = without_nul_bytes(cut);
    take_title(taken_title);
}

void take_title(std::string_view title) {
    // The row is matched by the title as it is kept, without its 00h bytes:
    // a key taken before they went would match no row, and each showing of
    // the board would add one.
    if (int found = find_row_of(title)) {
        WorkRow& row = work.rows[found];
        std::uint32_t number = row.number;
        if (row.entry.title.view() != title) ++rows_changed;
        set_title(row, title);
        row.seen = true;
        if (row.number != number) index_rows();  // a shorter key took a longer title
        taken_row = found;
        return;
    }
    if (work.count == kMaxBoards) {
        stop_reading(boardlog_text::too_many_boards);
        return;
    }
    WorkRow& row = work.rows[++work.count];
    ++rows_changed;
    set_title(row, title);
    row.entry.password.clear();
    row.entry.search = false;
    row.seen = true;
    index_row(work.count);
    taken_row = work.count;
}

// After a table header the very next line decides: its rule opens the
// listing; anything else leaves the listing state as it was. That line is
// examined no further.
void check_rule_after_header(std::string_view rule) {
    Line next;
    if (next_line(next) && starts_with(next, rule)) in_listing = true;
}

// The first marker the line begins with takes effect.
void apply_markers(std::string_view line) {
    if (line.empty()) return;
    for (const LineRule& rule : kLineRules) {
        if (rule.effect == Effect::BoardLine || rule.start[0] != line[0] || !starts_with(line, rule.start)) continue;
        switch (rule.effect) {
        case Effect::Open: in_listing = true; break;
        case Effect::Close: in_listing = false; break;
        case Effect::PlainHeader: check_rule_after_header(boardlog_text::plain_rule); break;
        case Effect::NavoHeader:
            run_options.navo_mode = true;
            check_rule_after_header(boardlog_text::navo_rule);
            break;
        case Effect::BoardLine: break;
        }
        return;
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
    log_path = log_name;
    if (!files::open_text(reader, log_name))
        return naming_file(open_failure(boardlog_text::log_open_failed), files::shown_path(log_name), reader);
    failure = {};
    work.count = settings.board_count;
    for (int i = 1; i <= kMaxBoards; ++i) {
        work.rows[i].entry = settings.boards[i];
        work.rows[i].number = number_of(settings.boards[i].title);
        work.rows[i].seen = false;
        work.rows[i].after_line = files::kNowhere;
    }
    index_rows();
    in_listing = false;
    report_start(boardlog_text::log_reading, files::shown_path(log_name));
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
    if (!failure.ok()) return naming_file(failure, files::shown_path(log_path), reader);
    // A log without a single board line (empty, a binary file, a capture
    // of something else) says nothing about the boards: taken as the truth
    // it would drop every one of them with its password.
    if (!any_board_seen()) return stop_reported_read(reader, boardlog_text::log_without_boards);
    rebuild_board_table();
    finish_reported_read(reader);
    return {};
}

// What the log holds from `place` up to the reader's place, as
// files::bytes_since gives it; empty also when a 00h stands in it, since a
// board number with one matches by its shortened key.
std::string_view stretch_since(std::uint64_t place) {
    std::string_view stretch = files::bytes_since(reader, place);
    if (!stretch.empty() && std::memchr(stretch.data(), 0, stretch.size()) != nullptr) return {};
    return stretch;
}

// A listing shown again and again, or one that runs on and on, repeats its
// lines: what the log holds from the end of a board's line up to the end of
// the same board's next line is read once more when it follows once more.
// Read from the same listing state, such a stretch does nothing the second
// time: every board in it has its row (found by its full number, as no
// 00h byte stands in it to shorten one), each row takes the text it already
// has from the stretch's last line for it, and the markers leave the state
// as the stretch found it. So the reader passes over its copies.
void pass_over_copies(WorkRow& row) {
    std::uint64_t here = files::line_place(reader);
    if (row.navo_after_line == run_options.navo_mode) {
        std::string_view stretch = stretch_since(row.after_line);
        if (!stretch.empty()) {
            files::skip_copies(reader, stretch);
            here = files::line_place(reader);
        }
    }
    row.after_line = here;
    row.navo_after_line = run_options.navo_mode;
}

// A host shows its listing again and again, with a session between the
// showings: the same board lines come back as they were. What a board line
// comes to, read in a listing, depends on its bytes alone (one that begins
// with the NAVO form's byte is a board line only once that form is on, which
// it then stays); the last ones met are kept by their bytes, so that a line
// met again skips the escape removal and the cut.
struct KnownLine {
    Line raw;
    bool used = false;
    Text<kTitleBytes> title;
};
// Ten times the most boards a listing has: few of its lines then share a
// place and put each other out at every showing. Made at the first import,
// so that a run without one does not set up the table at start-up.
constexpr int kKnownBits = 10;
constexpr std::size_t kKnownPlaces = std::size_t{1} << kKnownBits;

KnownLine* known_lines() {
    static KnownLine lines[kKnownPlaces];
    return lines;
}

KnownLine& known_place(std::string_view raw) {
    std::uint64_t h = raw.size();
    std::size_t i = 0;
    for (; i + 8 <= raw.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, raw.data() + i, 8);
        h = (h ^ word) * 0x9E3779B97F4A7C15u;
    }
    for (; i < raw.size(); ++i) h = (h ^ static_cast<unsigned char>(raw[i])) * 0x9E3779B97F4A7C15u;
    return known_lines()[h >> (64 - kKnownBits)];
}

bool is_known(const KnownLine& k, std::string_view raw) {
    return k.used && k.raw.view() == raw;
}

// A host shows the same listing again and again, sessions between. What
// the log holds from the line that opens a listing up to the end of the
// line that closes it does the same each time it is read outside a listing
// in the same NAVO form: it opens the listing, each board line finds its
// row by its number and gives it its title, and it closes the listing
// again. Read once more with no row changed since (and no 00h in it, which
// could make a board number match another row), it changes nothing. So
// the last such stretch is kept, and passed over where it comes again.
struct KeptListing {
    char bytes[files::TextReader::kMaxCopy];
    std::size_t size = 0;  // 0: none kept
    bool navo_mode = false;
    std::uint64_t rows_changed = 0;  // the count when it was read
};

KeptListing& kept_listing() {
    static KeptListing kept;
    return kept;
}

// Where the listing being read began, the start of the line that opened it
// (files::kNowhere: nowhere known), and in which form.
struct OpenListing {
    std::uint64_t place = files::kNowhere;
    bool navo_mode = false;
};

// True when the kept listing came next and was passed over.
bool passed_over_kept_listing() {
    KeptListing& kept = kept_listing();
    return kept.size != 0 && kept.navo_mode == run_options.navo_mode && kept.rows_changed == rows_changed &&
           files::skip_known(reader, std::string_view(kept.bytes, kept.size));
}

// A listing just closed: kept when it was read whole in one form and lies
// in the reader's buffer still.
void listing_closed(const OpenListing& open) {
    if (open.place == files::kNowhere || open.navo_mode != run_options.navo_mode) return;
    std::string_view stretch = stretch_since(open.place);
    if (stretch.empty()) return;
    KeptListing& kept = kept_listing();
    std::memcpy(kept.bytes, stretch.data(), stretch.size());
    kept.size = stretch.size();
    kept.navo_mode = run_options.navo_mode;
    kept.rows_changed = rows_changed;
}

FileReport import_board_list(std::string_view log_name) {
    for (std::size_t i = 0; i < kKnownPlaces; ++i) known_lines()[i].used = false;
    FileReport opened = begin_board_import(log_name);
    if (!opened.ok()) return opened;
    watch_outside_listing();
    kept_listing().size = 0;
    rows_changed = 0;
    OpenListing open;
    bool navo_mode = run_options.navo_mode;
    // Behind a listing passed over, the next line is looked at as it comes:
    // listings often follow one another, and the skip would first mark the
    // whole read.
    bool passed_over = false;
    std::string_view raw;
    for (;;) {
        if (!in_listing) {
            if (!passed_over) files::skip_unwatched_lines(reader);
            passed_over = passed_over_kept_listing();
            if (passed_over) continue;
        }
        std::uint64_t line_start = files::line_place(reader);
        if (!next_raw_line(raw)) break;
        taken_row = 0;
        bool was_in_listing = in_listing;
        KnownLine* known = in_listing ? &known_place(raw) : nullptr;
        if (known != nullptr && is_known(*known, raw)) {
            take_title(known->title);
        } else {
            if (!may_matter(raw, in_listing)) continue;
            examine_log_line(raw);
            if (known != nullptr && taken_row != 0) {
                known->raw = raw;
                known->title = taken_title;
                known->used = true;
            }
        }
        // A board line leaves the listing as it was.
        if (taken_row != 0) pass_over_copies(work.rows[taken_row]);
        if (in_listing != was_in_listing) {
            if (in_listing) open = {line_start, run_options.navo_mode};
            else listing_closed(open);
        }
        if (run_options.navo_mode != navo_mode) {
            navo_mode = run_options.navo_mode;
            watch_outside_listing();
        }
    }
    return end_board_import();
}
