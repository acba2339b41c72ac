// The first page: settings 1 to 18, the page the editor starts on and
// comes back to.
#include "console/keys.h"
#include "console/prompt.h"
#include "editor/page1_texts.h"
#include "editor/pages.h"
#include "editor/value_cell.h"
#include "files/dos_names.h"
#include "settings/derived.h"
#include "settings/setting_rows.h"
#include "settings/settings.h"

namespace {

constexpr int kPage = 1;
constexpr std::int16_t kLastRow = last_setting_row(kPage);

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
    bool message_shown = false;  // the command left a message where the key help goes

    void move(int delta) { move_cell_cursor(row, cell, delta, kFirstSettingRow, kLastRow, row_value); }

    // After a text entry: erase the old value, show the new one, bring the
    // key help back.
    void redraw_text_cell(std::size_t blanks) {
        blank_value_cell(row, blanks);
        cell = row_value(row);
        draw_value_cell(row, CellMode::Highlighted, cell);
        if (!message_shown) show_prompt(Prompt::Page1Help);
    }

    // Each false when the input ended while it waited.
    bool edit_log_header();
    bool edit_text_setting(SettingValue value);
    void toggle_flag(int flag);
    bool select();
    PageStep quit();
};

// A header that no DOS file can carry is refused where it is typed: the old
// one stays, and the prompt area says why until the next key.
bool Page1::edit_log_header() {
    Line entry;
    if (!prompt_line(entry, 4, page1_text::input_log_header)) return false;
    if (!entry.empty()) {
        Line header = lower_sjis(strip_blanks(entry));
        if (header.empty() || files::names_a_dos_file(header)) {
            settings.log_header = header;
        } else {
            bool device = files::is_dos_device_name(header);
            show_message(device ? page1_text::header_device_1 : page1_text::header_refused_1,
                         page1_text::header_refused_2);
            message_shown = true;
        }
    }
    redraw_text_cell(8);
    return true;
}

bool Page1::edit_text_setting(SettingValue value) {
    using namespace page1_text;
    Line entry;
    switch (value) {
        case SettingValue::LogHeader: return edit_log_header();
        case SettingValue::TextDirectory: {
            if (!prompt_line(entry, 67, input_text_directory)) return false;
            if (!entry.empty()) {
                settings.text_directory = lower_sjis(strip_blanks(entry));
                // A full 67 bytes leave no room: the separator is cut again.
                if (!last_character_is(settings.text_directory, '\\')) settings.text_directory.push_back('\\');
            }
            redraw_text_cell(36);
            return true;
        }
        case SettingValue::TransferFile: {
            // An empty entry means: let the main macro find it.
            if (!prompt_line(entry, 12, input_transfer_file)) return false;
            settings.transfer_file = entry.empty() ? Line() : lower_sjis(strip_blanks(entry));
            redraw_text_cell(12);
            return true;
        }
        case SettingValue::MemoRunning: {
            if (!prompt_line(entry, 32, input_memo_running)) return false;
            if (!entry.empty()) settings.memo_running = entry;
            redraw_text_cell(32);
            return true;
        }
        case SettingValue::MemoDone: {
            show_prompt(Prompt::AskAutoMessage);
            Answer automatic = read_yes_no();
            if (automatic == Answer::Ended) return false;
            if (automatic == Answer::Yes) {
                settings.memo_done.clear();
                settings.auto_message = true;
            } else {
                if (!prompt_line(entry, 32, input_memo_done)) return false;
                if (!entry.empty()) {
                    settings.memo_done = entry;
                    settings.auto_message = false;
                }
            }
            redraw_text_cell(32);
            return true;
        }
        default: return true;  // the flags and the protocols are no text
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

bool Page1::select() {
    const SettingRow& setting = setting_on_row(kPage, row);
    if (setting.value != SettingValue::Flag) return edit_text_setting(setting.value);
    toggle_flag(setting.flag);
    return true;
}

// The end of the editing is asked for here; the warning that nothing can be
// saved stands only while the log header is empty.
PageStep Page1::quit() {
    show_prompt(settings.log_header.empty() ? Prompt::AskEndUnsaved : Prompt::AskEnd);
    Answer end = read_yes_no();
    if (end == Answer::Yes) return PageStep::Quit;
    if (end == Answer::Ended) return PageStep::Ended;
    show_prompt(Prompt::Page1Help);
    return PageStep::Stay;
}

// The first page, whose cursor row survives the other pages.
Page1 page1;

void draw_page1_whole() {
    draw_page1();
    draw_value_cell(page1.row, CellMode::Highlighted, page1.cell);
}

// The cursor row and its cell text stay as they were.
void open_page1(Arrival) {}

PageStep page1_command(KeyCommand command, bool& message_shown) {
    page1.message_shown = false;
    PageStep step = PageStep::Stay;
    switch (command) {
        case KeyCommand::Up: page1.move(-1); break;
        case KeyCommand::Down: page1.move(+1); break;
        case KeyCommand::Select:
            if (!page1.select()) step = PageStep::Ended;
            break;
        case KeyCommand::Left: step = PageStep::Left; break;
        case KeyCommand::Right: step = PageStep::Right; break;
        case KeyCommand::Quit: step = page1.quit(); break;
        default: break;
    }
    message_shown = page1.message_shown;
    return step;
}

}  // namespace

const PageEntry kPage1 = {open_page1, draw_page1_whole, page1_command, Prompt::Page1Help};

void draw_page1() { draw_settings_rows(kPage, row_value, Prompt::Page1Help); }

void start_page1() {
    page1 = Page1{};
    page1.cell = row_value(page1.row);
}
