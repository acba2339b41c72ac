// The editor's loop: entering and leaving the full screen, the ring of pages
// that the left and right keys walk, the end and save questions, and the
// repaint after the terminal lost the screen.
#include "editor/editor.h"

#include "console/key_input.h"
#include "console/keys.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "editor/editor_texts.h"
#include "editor/pages.h"
#include "output/console_output.h"
#include "output/escapes.h"
#include "settings/settings.h"

namespace {

// The banner bar of row 1: 14 blanks, the title, blanks up to 80 columns.
constexpr std::string_view kBannerLead = "              ";
constexpr std::string_view kBannerTail = "                                       ";
static_assert(kBannerLead.size() + editor_text::banner_title.size() + kBannerTail.size() == 80);

// What the terminal shows of the editor: whether the resident Transcript
// program frames it, and the page below the banner (none until the first
// is drawn).
struct EditorScreen {
    bool transcript = false;
    EditorPage page = EditorPage::None;
};

EditorScreen screen;

void draw_banner() {
    console_write(esc::kReverse);
    console_write(kBannerLead);
    console_write(editor_text::banner_title);
    console_write(kBannerTail);
    console_write(esc::kNormal);
}

void draw_page_whole(EditorPage page) {
    switch (page) {
        case EditorPage::None: return;
        case EditorPage::Page1: draw_page1_whole(); return;
        case EditorPage::Page2: draw_page2_whole(); return;
        case EditorPage::BoardList: draw_board_list_whole(); return;
        case EditorPage::MacroList: draw_macro_list_whole(); return;
    }
}

// After a stop or a resize the terminal shows nothing of the editor: the
// whole screen is drawn again, the prompt area as it stood. A terminal made
// too small for the page shows why instead, and keys wait till it fits.
bool repaint_editor() {
    if (!screen_fits_pages()) return false;
    clear_screen(2);
    draw_banner();
    if (screen.page == EditorPage::None) return true;
    PromptArea shown = prompt_area_shown();
    draw_page_whole(screen.page);
    // The page's drawing shows its key help; anything else comes back.
    restore_prompt_area(shown);
    return true;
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

// Page 1 and the pages around it until the user confirms the end. The other
// pages all lead back to page 1.
void edit_until_done() {
    for (;;) {
        PageExit exit = edit_page1();
        if (exit == PageExit::Quit) {
            // The warning that nothing can be saved stands only while the
            // log header is empty.
            show_prompt(settings.log_header.empty() ? Prompt::AskEndUnsaved : Prompt::AskEnd);
            if (read_yes_no()) return;
            show_prompt(Prompt::Page1Help);
            continue;
        }
        if (exit == PageExit::Left) {
            walk_left();
        } else {
            walk_from_page2();
        }
        draw_page1_whole();
    }
}

void enter_screen() {
    if (screen.transcript) console_write(esc::kTranscriptEnter);
    console_enter_full_screen();
    set_cursor_visible(false);
    clear_screen(2);
    draw_banner();
    draw_page1_whole();
}

// What is written after this (the save's reports) stands below the shell's
// lines, not on the editor's page.
void leave_screen() {
    clear_screen(2);
    set_cursor_visible(true);
    if (screen.transcript) console_write(esc::kTranscriptLeave);
    console_leave_full_screen();
}

}  // namespace

void page_on_screen(EditorPage page) { screen.page = page; }

bool run_editor(SaveLauncher save) {
    if (run_options.detect_xscript && tool_config.machine == MachineType::PC98)
        run_options.detect_xscript = detect_transcript();
    screen = EditorScreen{};
    screen.transcript = run_options.detect_xscript;
    start_page1();
    Repaint outer = set_repaint(repaint_editor);
    enter_screen();

    for (;;) {
        edit_until_done();
        bool wanted = false;
        if (!settings.log_header.empty()) {
            show_prompt(Prompt::AskSave);
            wanted = read_yes_no();
        }
        leave_screen();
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
        enter_screen();
        show_message(report.message, report.cause);
        read_key();
        show_prompt(Prompt::Page1Help);
    }
}
