// The second settings page: settings 19 to 35, the values asked for when
// settings 30 to 33 are switched on, and the transfer protocol cycle.
#include "console/keys.h"
#include "console/prompt.h"
#include "editor/page2_texts.h"
#include "editor/pages.h"
#include "editor/value_cell.h"
#include "settings/derived.h"
#include "settings/setting_rows.h"
#include "settings/settings.h"

namespace {

constexpr int kPage = 2;
constexpr std::int16_t kLastRow = last_setting_row(kPage);

// Rows backed by a text or a list, such as the reply message, the login and the chain macro, show
// only their flag here; the stored values never appear on the page.
CellText row_value(std::int16_t row) {
    const SettingRow& setting = setting_on_row(kPage, row);
    switch (setting.value) {
        case SettingValue::UploadProtocol: return CellText(settings.upload_protocol);
        case SettingValue::DownloadProtocol: return CellText(settings.download_protocol);
        default: return CellText(on_off_text(settings.options[setting.flag]));
    }
}

// The cell keeps the text last loaded for the row, so the cursor can leave a row by redrawing it
// without asking for its value again. Row and cell must therefore change together.
struct Page2Cursor {
    std::int16_t row = kFirstSettingRow;
    CellText cell;
};

Page2Cursor cursor;

// Simfile, Genfile, Padfile and Txtfile processing exclude one another:
// after a change of one of them the first other one that is on goes off.
void keep_file_kinds_exclusive(int changed) {
    // Relies on the four flags having consecutive numbers. Stopping at the first hit is enough as
    // long as at most one was on before: with Simfile on and Txtfile just switched on, the loop
    // finds kSimfile, clears it, redraws its row and returns.
    for (int flag = kSimfile; flag <= kTxtfile; ++flag) {
        if (flag == changed || !settings.options[flag]) continue;
        settings.options[flag] = false;
        show_switched_off(row_of_flag(flag));
        return;
    }
}

// Each asks for the values of a setting being switched on; false when the
// input ended while it waited.
bool ask_reply_message() {
    Line entry;
    if (!prompt_line(entry, 60, page2_text::input_reply)) return false;
    if (entry.empty()) return true;
    settings.reply_message = entry;
    settings.options[kTelegramReply] = true;
    return true;
}

// The reverse connection needs both: an ID without a password is dropped
// again.
bool ask_login() {
    Line id;
    if (!prompt_line(id, 8, page2_text::input_login_id)) return false;
    if (id.empty()) return true;
    settings.login_id = id;
    // The password is typed without echo.
    Line password;
    if (!prompt_line(password, 8, page2_text::input_password, /*secret=*/true)) return false;
    if (!password.empty()) settings.login_password = password;
    if (settings.login_password.empty()) {
        settings.login_id.clear();
        return true;
    }
    settings.options[kReverseConnection] = true;
    return true;
}

bool ask_chain_macro() {
    Line entry;
    if (!prompt_line(entry, 12, page2_text::input_chain_macro)) return false;
    if (entry.empty()) return true;
    settings.chain_macro = entry;
    settings.options[kChainMacro] = true;
    return true;
}

// Select on an on/off setting; the external macro list asks for a page of
// its own. Ended when the input ended while a value was asked for.
PageStep toggle_flag(int flag) {
    bool& on = settings.options[flag];
    switch (flag) {
        case kTelegramReply:
            if (on) {
                settings.reply_message.clear();
                on = false;
            } else if (!ask_reply_message()) {
                return PageStep::Ended;
            }
            show_prompt(Prompt::Page2Help);
            return PageStep::Stay;
        case kReverseConnection:
            if (on) {
                settings.login_id.clear();
                settings.login_password.clear();
                on = false;
            } else if (!ask_login()) {
                return PageStep::Ended;
            }
            show_prompt(Prompt::Page2Help);
            return PageStep::Stay;
        case kExternalMacros:
            // Switching off keeps the list for the next time.
            if (!on) return PageStep::Open;
            on = false;
            return PageStep::Stay;
        case kChainMacro:
            if (on) {
                settings.chain_macro.clear();
                on = false;
            } else if (!ask_chain_macro()) {
                return PageStep::Ended;
            }
            show_prompt(Prompt::Page2Help);
            return PageStep::Stay;
        default:
            on = !on;
            if (flag >= kSimfile && flag <= kTxtfile) keep_file_kinds_exclusive(flag);
            return PageStep::Stay;
    }
}

void draw_page2_whole() {
    draw_page2();
    draw_value_cell(cursor.row, CellMode::Highlighted, cursor.cell);
}

// Every visit starts on the first row. Back from the external macro list,
// setting 32 is on when the list holds a macro.
void open_page2(Arrival arrival) {
    if (arrival == Arrival::Returning) {
        settings.options[kExternalMacros] = settings.external_macro_count > 0;
    } else {
        cursor.row = kFirstSettingRow;
    }
    cursor.cell = row_value(cursor.row);
}

PageStep page2_command(KeyCommand command, bool&) {
    std::int16_t& row = cursor.row;
    CellText& cell = cursor.cell;
    switch (command) {
        case KeyCommand::Up: move_cell_cursor(row, cell, -1, kFirstSettingRow, kLastRow, row_value); break;
        case KeyCommand::Down: move_cell_cursor(row, cell, +1, kFirstSettingRow, kLastRow, row_value); break;
        case KeyCommand::Left: return PageStep::Left;
        case KeyCommand::Right: return PageStep::Right;
        case KeyCommand::Quit: return PageStep::Quit;
        case KeyCommand::Select: {
            const SettingRow& setting = setting_on_row(kPage, row);
            if (setting.value == SettingValue::UploadProtocol) {
                settings.upload_protocol = next_protocol(settings.upload_protocol);
            } else if (setting.value == SettingValue::DownloadProtocol) {
                settings.download_protocol = next_protocol(settings.download_protocol);
            } else if (PageStep step = toggle_flag(setting.flag); step != PageStep::Stay) {
                return step;
            }
            cell = row_value(row);
            draw_value_cell(row, CellMode::Highlighted, cell);
            break;
        }
        default: break;
    }
    return PageStep::Stay;
}

}  // namespace

const PageEntry kPage2 = {open_page2, draw_page2_whole, page2_command, Prompt::Page2Help, EditorPage::MacroList};

std::string_view next_protocol(std::string_view current) {
    for (int i = 0; i + 1 < kProtocolCount; ++i)
        if (current == kProtocolCodes[i].name) return kProtocolCodes[i + 1].name;
    return kProtocolCodes[0].name;
}

void draw_page2() { draw_settings_rows(kPage, row_value, Prompt::Page2Help); }
