// The editor's one loop over the table of pages: entering and leaving the
// full screen, the ring of pages that the left and right keys walk, the save
// question, and the repaint after the terminal lost the screen.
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

// The pages of EditorPage, in its order.
const PageEntry* const kPages[] = {nullptr, &kPage1, &kPage2, &kBoardList, &kMacroList};
static_assert(sizeof kPages / sizeof kPages[0] == static_cast<std::size_t>(EditorPage::MacroList) + 1);

const PageEntry& entry_of(EditorPage page) { return *kPages[static_cast<std::size_t>(page)]; }

// Draws the page whole; from now on a repaint draws it again.
void show_page(EditorPage page) {
    entry_of(page).draw_whole();
    screen.page = page;
}

void arrive_at(EditorPage page, Arrival arrival) {
    entry_of(page).open(arrival);
    show_page(page);
}

// The ring: page 1, page 2, then the board list while there are boards.
EditorPage ring_neighbour(EditorPage page, PageStep step) {
    bool boards = settings.board_count > 0;
    if (step == PageStep::Right) {
        if (page == EditorPage::Page1) return EditorPage::Page2;
        if (page == EditorPage::Page2 && boards) return EditorPage::BoardList;
        return EditorPage::Page1;
    }
    if (page == EditorPage::Page1) return boards ? EditorPage::BoardList : EditorPage::Page2;
    if (page == EditorPage::BoardList) return EditorPage::Page2;
    return EditorPage::Page1;
}

PageExit exit_of(PageStep step) {
    return step == PageStep::Left ? PageExit::Left : step == PageStep::Right ? PageExit::Right : PageExit::Quit;
}

// The editor's one loop, from `start`, which the screen shows. In the ring
// the arrows walk the pages, quit on page 2 or the board list leads to page
// 1 and the loop ends when the user confirms the end on page 1; alone, it
// ends when the user leaves `start`. A page opened by another leads back to
// it whichever way it is left. The end of the input ends the loop at once,
// on any page.
PageExit run_pages(EditorPage start, bool ring) {
    EditorPage page = start;
    EditorPage opener = EditorPage::None;
    bool message_shown = false;
    for (;;) {
        const PageEntry& entry = entry_of(page);
        KeyCommand command = KeyCommand::None;
        if (!next_command(command, message_shown, entry.help)) return PageExit::Ended;
        PageStep step = entry.handle(command, message_shown);
        if (step == PageStep::Stay) continue;
        if (step == PageStep::Ended) return PageExit::Ended;
        message_shown = false;
        if (step == PageStep::Open) {
            opener = page;
            page = entry.opens;
            arrive_at(page, Arrival::Forward);
        } else if (opener != EditorPage::None) {
            page = opener;
            opener = EditorPage::None;
            arrive_at(page, Arrival::Returning);
        } else if (!ring || (page == EditorPage::Page1 && step == PageStep::Quit)) {
            return exit_of(step);
        } else {
            page = step == PageStep::Quit ? EditorPage::Page1 : ring_neighbour(page, step);
            arrive_at(page, step == PageStep::Left ? Arrival::Backward : Arrival::Forward);
        }
    }
}

PageExit run_page_alone(EditorPage page, Arrival arrival) {
    arrive_at(page, arrival);
    return run_pages(page, false);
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
    entry_of(screen.page).draw_whole();
    // The page's drawing shows its key help; anything else comes back.
    restore_prompt_area(shown);
    return true;
}

void enter_screen() {
    if (screen.transcript) console_write(esc::kTranscriptEnter);
    console_enter_full_screen();
    set_cursor_visible(false);
    clear_screen(2);
    draw_banner();
    show_page(EditorPage::Page1);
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

PageExit edit_page2() { return run_page_alone(EditorPage::Page2, Arrival::Forward); }

PageExit edit_board_list(bool start_at_first_page) {
    return run_page_alone(EditorPage::BoardList, start_at_first_page ? Arrival::Forward : Arrival::Backward);
}

PageExit edit_external_macros() { return run_page_alone(EditorPage::MacroList, Arrival::Forward); }

namespace {

// The pages until the user ends the editing, the save question and the
// save, again after a failed one. Input that ends meanwhile leaves the
// screen as it stands: the driver ends the run, and the host restores the
// terminal on the way out.
EditorEnd edit_and_save(SaveLauncher save) {
    enter_screen();
    for (;;) {
        if (run_pages(EditorPage::Page1, true) == PageExit::Ended) return EditorEnd::InputEnded;
        Answer wanted = Answer::No;
        if (!settings.log_header.empty()) {
            show_prompt(Prompt::AskSave);
            wanted = read_yes_no();
            if (wanted == Answer::Ended) return EditorEnd::InputEnded;
        }
        leave_screen();
        if (wanted == Answer::No) return EditorEnd::Unsaved;
        FileReport report = save();
        if (report.ok()) return EditorEnd::Saved;
        // A failed save loses no edit: the page comes back with the report
        // in the prompt area, and after a key the user can mend the cause
        // and save again.
        enter_screen();
        show_message(report.message, report.cause);
        KeyCode any = 0;
        if (!read_key(any)) return EditorEnd::InputEnded;
        show_prompt(Prompt::Page1Help);
    }
}

}  // namespace

EditorEnd run_editor(SaveLauncher save) {
    if (run_options.detect_xscript && tool_config.machine == MachineType::PC98)
        run_options.detect_xscript = detect_transcript();
    screen = EditorScreen{};
    screen.transcript = run_options.detect_xscript;
    start_page1();
    Repaint outer = set_repaint(repaint_editor);
    EditorEnd end = edit_and_save(save);
    set_repaint(outer);
    return end;
}
