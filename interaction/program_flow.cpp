// Start-up draws the frame once; every browse step reads the next record (or finds
// the end of the roster) and shows it over the blanked value column; the menu then
// waits for N, E or ESC. Every way out passes through end_program, which closes
// the roster and hands the screen back to the presenter.

#include "interaction/program_flow.hpp"

#include <csignal>
#include <new>
#include <utility>

#include "common/failure.hpp"
#include "interaction/edit_pass.hpp"
#include "screen/page.hpp"
#include "sheet/layout.hpp"
#include "sheet/value_column.hpp"

namespace lf {
namespace {

void put_placed(Screen& screen, const layout::PlacedText& placed) {
    set_colour(screen, placed.colour);
    move_cursor(screen, placed.row, placed.column);
    put_text_line(screen, placed.text);
}

void draw_frame(Screen& screen) {
    for (const layout::PlacedText& line : layout::title_block) put_placed(screen, line);
    set_colour(screen, layout::label_colour);
    int row = layout::first_label_row;
    for (const char* label : layout::field_labels) {
        move_cursor(screen, row++, 1);
        put_text(screen, label);
    }
}

void browse_step(Editor& editor) {
    Screen& screen = editor.console.screen;
    ++editor.record_number;
    bool at_end = false;
    try {
        at_end = roster_at_end(editor.roster);
        if (!at_end) read_next_record(editor.roster, editor.record);
    } catch (const Failure&) {
        // The error trap's message goes where the blanked column leaves the cursor.
        clear_value_column(screen);
        throw;
    }
    if (at_end) {
        show_value_column(screen, nullptr, editor.sheet);
        put_placed(screen, layout::last_boxer);
        editor.record_on_screen = false;
        return;
    }
    show_value_column(screen, &editor.record, editor.sheet);
    editor.record_on_screen = true;
}

void draw_menu(Screen& screen) {
    for (const layout::PlacedText& line : layout::menu) put_placed(screen, line);
}

RunResult start_and_browse(Editor& editor, std::uint64_t first_record) {
    Screen& screen = editor.console.screen;
    try {
        open_graphics_screen(editor.console);
    } catch (const Failure&) {
        // Ended by the user while the display was still waiting to show the page: no
        // failure of the display, and the roster is left unopened.
        if (const InputState input = editor.console.presenter.input_while_opening();
            !input.is_open())
            return ending_of(input);
        throw;
    }
    set_logical_window(screen, -275, -275, 275, 275);
    open_roster(editor.roster);
    // Said at once, where it cannot be missed, though the page stays as it is.
    if (editor.roster.access == RosterAccess::read_only) screen.set_title_note("read only");
    editor.record_number = 0;
    clear_screen(screen);
    draw_frame(screen);
    browse_step(editor);
    // The steps that N would take to the first record, menu and all, so that every
    // leftover of a longer value is where stepping leaves it. Past the end each
    // further step draws the same page again, so none is taken.
    for (std::uint64_t shown = 1; shown < first_record && editor.record_on_screen; ++shown) {
        draw_menu(screen);
        browse_step(editor);
    }
    for (;;) {
        draw_menu(screen);
        const KeyWait wait = wait_key(editor.console, WaitingFor::menu);
        if (!wait.state.is_open()) return ending_of(wait.state);
        const Key key = upper_case(wait.key);
        if (key.is('N')) {
            browse_step(editor);
        } else if (key.is('E') && editor.record_on_screen) {
            // With no record on screen E is an unknown key: a save would write past the roster.
            return run_edit_pass(editor);
        } else if (key.is(key_escape)) {
            return say_farewell(editor, Farewell::not_saved);
        }
    }
}

// Shows the trap's message where the cursor stands; returns the lines that
// standard error repeats, since the end of the program clears the screen.
std::vector<std::string> error_trap(Editor& editor, FailureCode code, const std::string& cause) {
    Screen& screen = editor.console.screen;
    if (code == FailureCode::illegal_request) {
        put_text_line(screen, "This editor only works on a VGA monitor.");
        put_text_line(screen, "Get one before running this again.");
        return {cause};
    }
    put_text_line(screen, "Unknown Error. Oh Well.");
    return {"Unknown Error. Oh Well.", cause};
}

// Closes the roster and gives the display back. The program's end after the trap
// returns the display to the text mode it left, so the page and its message go.
void end_program(Editor& editor, const RunResult& result) {
    close_roster(editor.roster);
    if (result.ending == Ending::error_trap &&
        editor.console.screen.mode() == DisplayMode::graphics)
        close_graphics_screen(editor.console);
    editor.console.presenter.finish(editor.console.screen, result.error_lines);
}

}  // namespace

int exit_status_of(const RunResult& result) {
    switch (result.ending) {
        case Ending::error_trap:
            return 1;
        case Ending::interrupted:
            return 128 + (result.signal != 0 ? result.signal : SIGINT);
        case Ending::saved:
            // A signal held back during the save ends the run as it would have.
            return result.signal != 0 ? 128 + result.signal : 0;
        default:
            return 0;
    }
}

RunResult ending_of(InputState state) {
    if (state.kind == InputKind::interrupted) return {Ending::interrupted, state.signal, {}};
    return {Ending::closed, 0, {}};
}

RunResult say_farewell(Editor& editor, Farewell farewell) {
    Screen& screen = editor.console.screen;
    close_graphics_screen(editor.console);
    clear_screen(screen);
    set_colour(screen, colour::light_grey);
    if (farewell == Farewell::saved) {
        move_cursor(screen, 1, 11);
        put_text_line(screen, "Changes Saved. Look for more editors from Brisko and P.L.V.");
        return {Ending::saved, 0, {}};
    }
    move_cursor(screen, 1, 10);
    put_text_line(screen, "No Changes Saved. Look for more editors from Brisko and P.L.V.");
    return {Ending::not_saved, 0, {}};
}

namespace {

RunResult run_on(Editor& editor, std::uint64_t first_record) {
    RunResult result{Ending::error_trap, 0, {}};
    try {
        result = start_and_browse(editor, first_record);
    } catch (const Failure& failure) {
        result.error_lines = error_trap(editor, failure.code(), failure.what());
    } catch (const std::bad_alloc&) {
        result.error_lines = error_trap(editor, FailureCode::other, "out of memory");
    }
    end_program(editor, result);
    return result;
}

}  // namespace

RunResult run_editor(Presenter& presenter, const std::filesystem::path& folder,
                     std::uint64_t first_record) {
    Editor editor{Console{Screen{}, KeyQueue{}, presenter}, {}, {}, {}, 0, false};
    editor.roster.folder = folder;
    return run_on(editor, first_record);
}

RunAndScreen run_editor_keeping_screen(Presenter& presenter, const std::filesystem::path& folder,
                                       std::uint64_t first_record) {
    Editor editor{Console{Screen{}, KeyQueue{}, presenter}, {}, {}, {}, 0, false};
    editor.roster.folder = folder;
    RunResult result = run_on(editor, first_record);
    return {std::move(result), std::move(editor.console.screen)};
}

}  // namespace lf
