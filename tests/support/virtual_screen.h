#pragma once
// A model of the 80x25 console for unit tests: it takes the bytes the
// program wrote (cp932 text and the ANSI sequences the console driver
// understands) and keeps what the screen would show, cell by cell, with
// the cursor, its visibility and the reverse-video attribute.
#include <cstdint>
#include <string>
#include <string_view>

class VirtualScreen {
public:
    static constexpr int kRows = 25;
    static constexpr int kCols = 80;

    VirtualScreen();

    // Applies console output; may be called with any pieces of it (a
    // sequence or a double-byte character split across calls is joined).
    void feed(std::string_view bytes);

    // The cp932 bytes shown in columns col to col + ncols - 1 of a row
    // (rows and columns from 1). A double-byte character takes two columns;
    // one whose first column lies in the range is given whole.
    std::string text(int row, int col, int ncols) const;
    // The whole row without its trailing blanks.
    std::string row(int r) const;
    bool reverse(int row, int col) const;
    // True when every cell of the range is in reverse video.
    bool reverse_span(int row, int col, int ncols) const;
    // True when no cell of the row is in reverse video.
    bool row_plain(int r) const;

    int cursor_row() const { return cur_row_; }
    int cursor_col() const { return cur_col_; }
    bool cursor_visible() const { return visible_; }
    int bells() const { return bells_; }
    // Escape sequences this model does not know (a test can require 0).
    int unknown_sequences() const { return unknown_; }

private:
    enum class Kind : std::uint8_t { Single, Lead, Trail };
    struct Cell {
        char bytes[2] = {' ', 0};
        Kind kind = Kind::Single;
        bool reverse = false;
    };

    void put_single(char c);
    void put_double(char lead, char trail);
    void blank_cell(int r, int c);
    void detach(int r, int c);  // breaks a double-byte character overwritten in part
    void new_line();
    void scroll_up();
    void erase_screen(int mode);
    void erase_line(int mode);
    void run_csi(char final_byte);
    int param(int i, int def) const;

    Cell cells_[kRows + 1][kCols + 1];
    int cur_row_ = 1;
    int cur_col_ = 1;
    int saved_row_ = 1;
    int saved_col_ = 1;
    bool reverse_ = false;
    bool visible_ = true;
    int bells_ = 0;
    int unknown_ = 0;

    // Parser state between feeds.
    enum class State : std::uint8_t { Text, Esc, Csi };
    State state_ = State::Text;
    std::string csi_;  // the bytes between "\e[" and the final byte
    int pending_lead_ = -1;
};
