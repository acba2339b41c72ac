/*
 * Runs console bytes through a small state machine and applies them to a grid of cells indexed
 * from 1. feed() sends each byte to the escape parser, to a waiting double-byte character, or to
 * the control and printing code; a finished sequence goes to run_csi(). Parser state lives in
 * members, so a sequence may be split between calls. Printing and erasing go through detach(),
 * which keeps each Lead cell paired with the Trail cell to its right.
 */
#include "support/virtual_screen.h"

namespace {

// The gap from A0h to DFh holds the half-width katakana, which are single bytes in cp932.
bool lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

VirtualScreen::VirtualScreen() = default;

void VirtualScreen::feed(std::string_view bytes) {
    for (char ch : bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        switch (state_) {
            case State::Esc:
                if (ch == '[') {
                    state_ = State::Csi;
                    csi_.clear();
                } else {
                    // "\e0", "\e1" and the like: two-byte sequences that
                    // leave the screen alone.
                    state_ = State::Text;
                }
                continue;
            case State::Csi:
                if (b >= 0x40 && b <= 0x7E) {
                    state_ = State::Text;
                    run_csi(ch);
                } else {
                    csi_.push_back(ch);
                }
                continue;
            case State::Text: break;
        }
        // Has to come before the switch and the lead byte test: a second byte can be 5Ch, the
        // backslash, or lie in the lead range itself, and would then be taken for a character of
        // its own.
        if (pending_lead_ >= 0) {
            char lead = static_cast<char>(pending_lead_);
            pending_lead_ = -1;
            put_double(lead, ch);
            continue;
        }
        switch (ch) {
            case '\x1b': state_ = State::Esc; break;
            case '\n': new_line(); break;
            case '\r': cur_col_ = 1; break;
            case '\b':
                if (cur_col_ > 1) --cur_col_;
                break;
            case '\a': ++bells_; break;
            default:
                if (b < 0x20) break;  // other control bytes show nothing
                if (lead_byte(b)) {
                    pending_lead_ = b;
                } else {
                    put_single(ch);
                }
                break;
        }
    }
}

// Blanks a cell and, if it is half of a double-byte character, the other half too. Printing at
// column 11 over a character in columns 10 and 11 also blanks column 10.
void VirtualScreen::detach(int r, int c) {
    Cell& cell = cells_[r][c];
    if (cell.kind == Kind::Lead && c < kCols) {
        cells_[r][c + 1] = Cell{};
    } else if (cell.kind == Kind::Trail && c > 1) {
        cells_[r][c - 1] = Cell{};
    }
    cell = Cell{};
}

void VirtualScreen::blank_cell(int r, int c) {
    detach(r, c);
}

void VirtualScreen::put_single(char c) {
    // The wrap waits for the next character. After column 80 is filled the cursor stands at 81, so
    // a line feed following a full row moves down one row, not two.
    if (cur_col_ > kCols) new_line();
    detach(cur_row_, cur_col_);
    Cell& cell = cells_[cur_row_][cur_col_];
    cell.bytes[0] = c;
    cell.kind = Kind::Single;
    cell.reverse = reverse_;
    ++cur_col_;
}

void VirtualScreen::put_double(char lead, char trail) {
    // A double-byte character never straddles the right edge.
    if (cur_col_ >= kCols) new_line();
    detach(cur_row_, cur_col_);
    // The second column may hold the first half of another character, whose remaining half must go
    // as well.
    detach(cur_row_, cur_col_ + 1);
    Cell& first = cells_[cur_row_][cur_col_];
    first.bytes[0] = lead;
    first.bytes[1] = trail;
    first.kind = Kind::Lead;
    first.reverse = reverse_;
    Cell& second = cells_[cur_row_][cur_col_ + 1];
    second.kind = Kind::Trail;
    second.reverse = reverse_;
    cur_col_ += 2;
}

void VirtualScreen::new_line() {
    // A line feed alone also returns to column 1.
    cur_col_ = 1;
    if (cur_row_ == kRows) {
        scroll_up();
    } else {
        ++cur_row_;
    }
}

void VirtualScreen::scroll_up() {
    // Copies from the top down, so each row is read before it is overwritten. The cursor row does
    // not change.
    for (int r = 1; r < kRows; ++r)
        for (int c = 1; c <= kCols; ++c) cells_[r][c] = cells_[r + 1][c];
    for (int c = 1; c <= kCols; ++c) cells_[kRows][c] = Cell{};
}

void VirtualScreen::erase_screen(int mode) {
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kCols; ++c) {
            // The cursor cell belongs to both ranges, so modes 0 and 1 both erase it.
            bool before = r < cur_row_ || (r == cur_row_ && c <= cur_col_);
            bool after = r > cur_row_ || (r == cur_row_ && c >= cur_col_);
            if (mode == 2 || (mode == 0 && after) || (mode == 1 && before)) blank_cell(r, c);
        }
    }
    if (mode == 2) {
        // The host console homes the cursor on a whole-screen erase.
        cur_row_ = 1;
        cur_col_ = 1;
    }
}

void VirtualScreen::erase_line(int mode) {
    for (int c = 1; c <= kCols; ++c) {
        if (mode == 2 || (mode == 0 && c >= cur_col_) || (mode == 1 && c <= cur_col_)) blank_cell(cur_row_, c);
    }
}

// Returns the parameter with index i, counted from 0, or def when it is absent or empty. For
// "12;5" the values are 12 and 5; for ";5" the first one is def. An explicit 0 is returned as 0.
int VirtualScreen::param(int i, int def) const {
    int index = 0;
    int value = -1;
    for (char c : csi_) {
        if (c == ';') {
            if (index == i) return value < 0 ? def : value;
            ++index;
            value = -1;
        } else if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        }
    }
    if (index == i) return value < 0 ? def : value;
    return def;
}

void VirtualScreen::run_csi(char final_byte) {
    // Here "h" hides the cursor and "l" shows it, the reverse of the common "?25" pair, which this
    // model counts as unknown.
    bool private_gt = !csi_.empty() && csi_[0] == '>';
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    if (private_gt) {
        if (csi_ == ">5" && final_byte == 'h') {
            visible_ = false;
        } else if (csi_ == ">5" && final_byte == 'l') {
            visible_ = true;
        } else {
            ++unknown_;
        }
        return;
    }
    switch (final_byte) {
        case 'H':
        case 'f':
            // Clamping also turns an explicit 0 into 1, keeping the cursor off the unused row and
            // column 0.
            cur_row_ = clamp(param(0, 1), 1, kRows);
            cur_col_ = clamp(param(1, 1), 1, kCols);
            break;
        case 'A': cur_row_ = clamp(cur_row_ - param(0, 1), 1, kRows); break;
        case 'B': cur_row_ = clamp(cur_row_ + param(0, 1), 1, kRows); break;
        case 'C': cur_col_ = clamp(cur_col_ + param(0, 1), 1, kCols); break;
        case 'D': cur_col_ = clamp(cur_col_ - param(0, 1), 1, kCols); break;
        case 'J': {
            int mode = param(0, 0);
            if (mode > 2) {
                ++unknown_;
            } else {
                erase_screen(mode);
            }
            break;
        }
        case 'K': {
            int mode = param(0, 0);
            if (mode > 2) {
                ++unknown_;
            } else {
                erase_line(mode);
            }
            break;
        }
        case 's':
            saved_row_ = cur_row_;
            saved_col_ = cur_col_;
            break;
        case 'u':
            cur_row_ = saved_row_;
            cur_col_ = saved_col_;
            break;
        case 'm': {
            if (csi_.empty()) {
                reverse_ = false;
                break;
            }
            // There is one parameter more than there are semicolons. They apply from left to
            // right: "0;7" ends in reverse video, "7;0" without it. Other values, such as colours,
            // are passed over and not counted as unknown.
            int count = 1;
            for (char c : csi_) count += c == ';';
            for (int i = 0; i < count; ++i) {
                int p = param(i, 0);
                if (p == 0 || p == 27) reverse_ = false;
                if (p == 7) reverse_ = true;
            }
            break;
        }
        default: ++unknown_; break;
    }
}

std::string VirtualScreen::text(int row, int col, int ncols) const {
    std::string out;
    if (row < 1 || row > kRows) return out;
    for (int c = col; c < col + ncols && c <= kCols; ++c) {
        if (c < 1) continue;
        const Cell& cell = cells_[row][c];
        switch (cell.kind) {
            case Kind::Single: out.push_back(cell.bytes[0]); break;
            case Kind::Lead:
                out.push_back(cell.bytes[0]);
                out.push_back(cell.bytes[1]);
                break;
            case Kind::Trail:
                // The second half of a character begun left of the range.
                if (c == col) out.push_back(' ');
                break;
        }
    }
    return out;
}

std::string VirtualScreen::row(int r) const {
    std::string s = text(r, 1, kCols);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool VirtualScreen::reverse(int row, int col) const {
    // A position off the screen counts as not reversed, so reverse_span() is false for a range
    // running past column 80, while row_plain() is true for a row that does not exist.
    if (row < 1 || row > kRows || col < 1 || col > kCols) return false;
    return cells_[row][col].reverse;
}

bool VirtualScreen::reverse_span(int row, int col, int ncols) const {
    for (int c = col; c < col + ncols; ++c)
        if (!reverse(row, c)) return false;
    return true;
}

bool VirtualScreen::row_plain(int r) const {
    for (int c = 1; c <= kCols; ++c)
        if (reverse(r, c)) return false;
    return true;
}
