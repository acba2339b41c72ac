// The editor's main loop and its first page: settings 1 to 18, the ring of
// pages that the left and right keys walk, and the end and save questions.
#include "console/key_input.h"
#include "console/keys.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "editor/editor.h"
#include "editor/page1_texts.h"
#include "editor/pages.h"
#include "editor/value_cell.h"
#include "output/console_output.h"
#include "output/escapes.h"
#include "settings/derived.h"
#include "settings/setting_rows.h"
#include "settings/settings.h"

namespace {

constexpr int kPage = 1;
constexpr std::int16_t kLastRow = last_setting_row(kPage);

// The banner bar of row 1: 14 blanks, the title, blanks up to 80 columns.
constexpr std::string_view kBannerLead = "              ";
constexpr std::string_view kBannerTail = "                                       ";
static_assert(kBannerLead.size() + page1_text::banner_title.size() + kBannerTail.size() == 80);

CellText row_value(std::int16_t row) {
    const SettingRow& setting = setting_on_row(kPage, row);
    switch (setting.value) {
        case SettingValue::LogHeader: return CellText(settings.log_header);
        case SettingValue::TextDirectory: return CellText(settings.text_directory);
        case SettingValue::TransferFile:
            return CellText(settings.transfer_file.empty() ? page1_text::automatic_detection
                                                           : settings.transfer_file.view());
        case SettingValue::MemoRunning: return CellText(settings.memo_running);
        case SettingValue::MemoDone:
            return CellText(settings.auto_message ? page1_text::auto_message : settings.memo_done.view());
        default: return CellText(on_off_text(settings.options[setting.flag]));
    }
}

struct Page1 {
    std::int16_t row = kFirstSettingRow;
    CellText cell;
    bool message_shown = false;  // a message stands where the key help goes

    void move(int delta) { move_cell_cursor(row, cell, delta, kFirstSettingRow, kLastRow, row_value); }

    // After a text entry: erase the old value, show the new one, bring the
    // key help back.
    void redraw_text_cell(std::size_t blanks) {
        blank_value_cell(row, blanks);
        cell = row_value(row);
        draw_value_cell(row, CellMode::Highlighted, cell);
        if (!message_shown) show_prompt(Prompt::Page1Help);
    }

    void edit_log_header();
    void edit_text_setting(SettingValue value);
    void toggle_flag(int flag);
    void select();
    void edit_until_done();
};

// A header that no DOS file can carry is refused where it is typed: the old
// one stays, and the prompt area says why until the next key.
void Page1::edit_log_header() {
    Line entry = prompt_line(4, page1_text::input_log_header);
    if (!entry.empty()) {
        Line header = lower_sjis(strip_blanks(entry));
        if (header.empty() || names_a_dos_file(header)) {
            settings.log_header = header;
        } else {
            bool device = is_dos_device_name(header);
            show_message(device ? page1_text::header_device_1 : page1_text::header_refused_1,
                         page1_text::header_refused_2);
            message_shown = true;
        }
    }
    redraw_text_cell(8);
}

void Page1::edit_text_setting(SettingValue value) {
    using namespace page1_text;
    switch (value) {
        case SettingValue::LogHeader: edit_log_header(); return;
        case SettingValue::TextDirectory: {
            Line entry = prompt_line(67, input_text_directory);
            if (!entry.empty()) {
                settings.text_directory = lower_sjis(strip_blanks(entry));
                // A full 67 bytes leave no room: the separator is cut again.
                if (!last_character_is(settings.text_directory, '\\')) settings.text_directory.push_back('\\');
            }
            redraw_text_cell(36);
            return;
        }
        case SettingValue::TransferFile: {
            // An empty entry means: let the main macro find it.
            Line entry = prompt_line(12, input_transfer_file);
            settings.transfer_file = entry.empty() ? Line() : lower_sjis(strip_blanks(entry));
            redraw_text_cell(12);
            return;
        }
        case SettingValue::MemoRunning: {
            Line entry = prompt_line(32, input_memo_running);
            if (!entry.empty()) settings.memo_running = entry;
            redraw_text_cell(32);
            return;
        }
        case SettingValue::MemoDone: {
            show_prompt(Prompt::AskAutoMessage);
            if (read_yes_no()) {
                settings.memo_done.clear();
                settings.auto_message = true;
            } else {
                Line entry = prompt_line(32, input_memo_done);
                if (!entry.empty()) {
                    settings.memo_done = entry;
                    settings.auto_message = false;
                }
            }
            redraw_text_cell(32);
            return;
        }
        default: return;  // the flags and the protocols are no text
    }
}

void Page1::toggle_flag(int flag) {
    bool* options = settings.options;
    options[flag] = !options[flag];
    // Deleting mail after receiving it needs mail to be received.
    if ((flag == kReceiveMail || flag == kDeleteMail) && !options[kReceiveMail] && options[kDeleteMail]) {
        options[kDeleteMail] = false;
        show_switched_off(row_of_flag(kDeleteMail));
    }
    // Unread messages either for all boards at once or board by board.
    if ((flag == kUnreadBoards || flag == kUnreadByBoard) && options[kUnreadBoards] && options[kUnreadByBoard]) {
        int other = flag == kUnreadBoards ? kUnreadByBoard : kUnreadBoards;
        options[other] = false;
        show_switched_off(row_of_flag(other));
    }
    cell = on_off_text(options[flag]);
    draw_value_cell(row, CellMode::Highlighted, cell);
}

void Page1::select() {
    const SettingRow& setting = setting_on_row(kPage, row);
    if (setting.value == SettingValue::Flag) {
        toggle_flag(setting.flag);
    } else {
        edit_text_setting(setting.value);
    }
}

// Page 2, then the board list from its first page, back and forth, until
// the user leaves towards page 1.
void walk_from_page2() {
    for (;;) {
        if (edit_page2() != PageExit::Right || settings.board_count <= 0) return;
        if (edit_board_list(true) != PageExit::Left) return;
    }
}

void walk_left() {
    if (settings.board_count > 0 && edit_board_list(false) != PageExit::Left) return;
    walk_from_page2();
}

void draw_banner() {
    console_write(esc::kReverse);
    console_write(kBannerLead);
    console_write(page1_text::banner_title);
    console_write(kBannerTail);
    console_write(esc::kNormal);
}

// The first page, whose cursor row survives the other pages.
Page1 page1;
void (*page_drawing)() = nullptr;

void draw_page1_whole() {
    draw_page1();
    draw_value_cell(page1.row, CellMode::Highlighted, page1.cell);
    page_on_screen(draw_page1_whole);
}

// After a stop or a resize the terminal shows nothing of the editor: the
// whole screen is drawn again, the prompt area as it stood. A terminal made
// too small for the page shows why instead, and keys wait till it fits.
bool repaint_editor() {
    if (!screen_fits_pages()) return false;
    clear_screen(2);
    draw_banner();
    if (page_drawing != nullptr) repaint_under_prompt(page_drawing);
    return true;
}

void Page1::edit_until_done() {
    for (bool done = false; !done;) {
        KeyCommand command = next_command(message_shown, Prompt::Page1Help);
        switch (command) {
            case KeyCommand::Up: move(-1); break;
            case KeyCommand::Down: move(+1); break;
            case KeyCommand::Select: select(); break;
            case KeyCommand::Left:
            case KeyCommand::Right:
                if (command == KeyCommand::Left) {
                    walk_left();
                } else {
                    walk_from_page2();
                }
                draw_page1_whole();
                break;
            case KeyCommand::Quit:
                // The warning that nothing can be saved stands only while
                // the log header is empty.
                show_prompt(settings.log_header.empty() ? Prompt::AskEndUnsaved : Prompt::AskEnd);
                done = read_yes_no();
                if (!done) show_prompt(Prompt::Page1Help);
                break;
            default: break;
        }
    }
}

void enter_screen(bool transcript) {
    if (transcript) console_write(esc::kTranscriptEnter);
    console_enter_full_screen();
    set_cursor_visible(false);
    clear_screen(2);
    draw_banner();
    draw_page1_whole();
}

// What is written after this (the save's reports) stands below the shell's
// lines, not on the editor's page.
void leave_screen(bool transcript) {
    clear_screen(2);
    set_cursor_visible(true);
    if (transcript) console_write(esc::kTranscriptLeave);
    console_leave_full_screen();
}

}  // namespace

void draw_page1() { draw_settings_rows(kPage, row_value, Prompt::Page1Help); }

void page_on_screen(void (*draw_whole)()) { page_drawing = draw_whole; }

bool run_editor(SaveLauncher save) {
    if (run_options.detect_xscript && tool_config.machine == MachineType::PC98)
        run_options.detect_xscript = detect_transcript();
    bool transcript = run_options.detect_xscript;
    page1 = Page1{};
    page1.cell = row_value(page1.row);
    Repaint outer = set_repaint(repaint_editor);
    enter_screen(transcript);

    for (;;) {
        page1.edit_until_done();
        bool wanted = false;
        if (!settings.log_header.empty()) {
            show_prompt(Prompt::AskSave);
            wanted = read_yes_no();
        }
        leave_screen(transcript);
        if (!wanted) {
            set_repaint(outer);
            return false;
        }
        FileReport report = save();
        if (report.ok()) {
            set_repaint(outer);
            return true;
        }
        // A failed save loses no edit: the page comes back with the report
        // in the prompt area, and after a key the user can mend the cause
        // and save again.
        enter_screen(transcript);
        show_message(report.message, report.cause);
        read_key();
        show_prompt(Prompt::Page1Help);
    }
}
