// The board list: 16 boards a page, the search flag and the password of
// each, within the sizes of the board lists the launcher carries.
#include "console/keys.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "editor/board_list_texts.h"
#include "editor/cell.h"
#include "editor/pages.h"
#include "output/escapes.h"
#include "output/report.h"
#include "settings/derived.h"
#include "settings/settings.h"

namespace {

constexpr std::int16_t kBoardsPerPage = 16;
constexpr std::int16_t kFirstRow = 3;
constexpr std::int16_t kCellColumn = 51;
constexpr std::size_t kTitleColumns = 46;

constexpr CellLook kCellLook{esc::kReverse, true};

struct BoardPage {
    std::int16_t first = 1;
    std::int16_t last = 1;
    std::int16_t row = kFirstRow;  // the cursor's screen row
};

BoardPage page;

std::int16_t page_last_row() { return static_cast<std::int16_t>(page.last - page.first + kFirstRow); }

BoardEntry& cursor_board() { return settings.boards[page.first + page.row - kFirstRow]; }

void draw_board_page(std::int16_t first, std::int16_t last) {
    using namespace board_list_text;
    goto_xy(1, kFirstRow);
    clear_screen(0);
    goto_xy(1, kFirstRow);
    for (std::int16_t b = first; b <= last; ++b) {
        const BoardEntry& board = settings.boards[b];
        Text<80> row(row_lead);
        append_shown(row, board.title);
        while (row.size() < 1 + kTitleColumns) row.push_back(' ');
        row.append(separator);
        row.append(board.search ? search_on : search_off);
        row.append(board.password.empty() ? mark_none : mark_password);
        console_line(row);
    }
    show_prompt(Prompt::BoardListHelp);
}

void draw_board_cell(CellMode mode) {
    using namespace board_list_text;
    const BoardEntry& board = cursor_board();
    Text<32> cell(board.search ? search_on : search_off);
    cell.append(board.password.empty() ? mark_none : mark_password);
    draw_cell(kCellColumn, page.row, mode, cell, kCellLook);
}

void draw_board_list_whole() {
    draw_board_page(page.first, page.last);
    draw_board_cell(CellMode::Highlighted);
}

void set_page(std::int16_t first, std::int16_t last) {
    page.first = first;
    page.last = last;
    page.row = kFirstRow;
}

void show_page(std::int16_t first, std::int16_t last) {
    set_page(first, last);
    draw_board_list_whole();
}

// Switches the search of the cursor's board; false when a limit refuses it
// (the limit message then stands in the prompt area).
bool toggle_search() {
    BoardEntry& board = cursor_board();
    if (board.search) {
        board.search = false;
        return true;
    }
    // The count of boards without a password refuses a board with one too.
    SearchedBoards searched = count_searched_boards();
    if (searched.without_password() >= kMaxSearchedWithoutPassword) {
        show_prompt(Prompt::BoardLimit);
        return false;
    }
    if (!board.password.empty() && searched.with_password >= kMaxSearchedWithPassword) {
        show_prompt(Prompt::PasswordBoardLimit);
        return false;
    }
    board.search = true;
    return true;
}

// Asks for the password of the cursor's board. The limit of searched
// password boards refuses any change: the limit message then stands.
PageStep change_password(bool& message_shown) {
    if (count_searched_boards().with_password >= kMaxSearchedWithPassword) {
        show_prompt(Prompt::PasswordBoardLimit);
        message_shown = true;
        return PageStep::Stay;
    }
    // Not echoed: a password does not belong on the screen.
    Line typed;
    if (!prompt_line(typed, 8, board_list_text::password_label, /*secret=*/true)) return PageStep::Ended;
    show_prompt(Prompt::AskPasswordChange);
    Answer change = read_yes_no();
    if (change == Answer::Ended) return PageStep::Ended;
    if (change == Answer::Yes) {
        BoardEntry& board = cursor_board();
        bool loses_password = !board.password.empty() && typed.empty();
        board.password = typed;
        // Without its password the board joins the other searched boards,
        // whose lists hold no more than 93.
        if (board.search && loses_password &&
            count_searched_boards().without_password() > kMaxSearchedWithoutPassword)
            board.search = false;
    }
    draw_board_cell(CellMode::Highlighted);
    show_prompt(Prompt::BoardListHelp);
    return PageStep::Stay;
}

// By the right key the list opens at its first page, by the left key at the
// page that holds the last board.
void open_board_list(Arrival arrival) {
    std::int16_t count = settings.board_count;
    if (arrival == Arrival::Backward) {
        set_page(static_cast<std::int16_t>(kBoardsPerPage * ((count - 1) / kBoardsPerPage) + 1), count);
    } else {
        set_page(1, count < kBoardsPerPage ? count : kBoardsPerPage);
    }
}

PageStep board_list_command(KeyCommand command, bool& message_shown) {
    switch (command) {
        case KeyCommand::Up:
        case KeyCommand::Down:
            draw_board_cell(CellMode::Normal);
            page.row = step_row(page.row, command == KeyCommand::Up ? -1 : +1, kFirstRow, page_last_row());
            draw_board_cell(CellMode::Highlighted);
            break;
        case KeyCommand::Right: {
            if (page.last >= settings.board_count) return PageStep::Right;
            auto first = static_cast<std::int16_t>(page.first + kBoardsPerPage);
            auto last = static_cast<std::int16_t>(first + kBoardsPerPage - 1);
            show_page(first, last < settings.board_count ? last : settings.board_count);
            break;
        }
        case KeyCommand::Left: {
            if (page.first == 1) return PageStep::Left;
            auto first = static_cast<std::int16_t>(page.first - kBoardsPerPage);
            show_page(first, static_cast<std::int16_t>(first + kBoardsPerPage - 1));
            break;
        }
        case KeyCommand::Quit: return PageStep::Quit;
        case KeyCommand::Select:
            message_shown = !toggle_search();
            draw_board_cell(CellMode::Highlighted);
            break;
        case KeyCommand::Password: return change_password(message_shown);
        case KeyCommand::Insert:
        case KeyCommand::Delete:
        case KeyCommand::None: break;
    }
    return PageStep::Stay;
}

}  // namespace

const PageEntry kBoardList = {open_board_list, draw_board_list_whole, board_list_command, Prompt::BoardListHelp};
