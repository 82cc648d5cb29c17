// Start-up draws the frame once; every browse step blanks the value column, reads
// the next record (or finds the end of the roster) and shows it; the menu then
// waits for N, E or ESC. Every way out passes through end_program, which closes
// the roster and hands the screen back to the presenter.

#include "interaction/program_flow.hpp"

#include <iostream>
#include <new>

#include "common/failure.hpp"
#include "interaction/edit_pass.hpp"
#include "screen/page.hpp"
#include "sheet/stat_bars.hpp"

namespace lf {
namespace {

struct TitleLine {
    int row;
    int column;
    std::uint8_t colour;
    const char* text;
};
constexpr TitleLine title_block[] = {{1, 22, colour::light_blue, "Character Editor -- Leatherfist"},
                                     {2, 35, colour::light_green, "by Brisko"},
                                     {3, 34, colour::red, "Version 3.0"}};

constexpr const char* field_labels[] = {
    "Name          :", "Height        :", "Weight        :", "Rank          :", "Total Fights  :",
    "Wins          :", "Losses        :", "KO's          :", "TKO's         :", "Disqualified  :",
    "Speed         :", "Power         :", "Stamina       :", "Overall       :", "Money         :"};

void draw_frame(Screen& screen) {
    for (const TitleLine& line : title_block) {
        set_colour(screen, line.colour);
        move_cursor(screen, line.row, line.column);
        put_text_line(screen, line.text);
    }
    set_colour(screen, colour::cyan);
    int row = 4;
    for (const char* label : field_labels) {
        move_cursor(screen, row++, 1);
        put_text(screen, label);
    }
}

void browse_step(Editor& editor) {
    Screen& screen = editor.console.screen;
    clear_value_column(screen);
    ++editor.record_number;
    if (roster_at_end(editor.roster)) {
        move_cursor(screen, 24, 31);
        set_colour(screen, colour::yellow);
        put_text_line(screen, "Last Boxer On File");
        editor.record_on_screen = false;
        return;
    }
    read_next_record(editor.roster, editor.record);
    show_sheet_values(screen, editor.record, editor.sheet);
    draw_stat_bars(screen, editor.sheet);
    editor.record_on_screen = true;
}

void draw_menu(Screen& screen) {
    move_cursor(screen, 20, 34);
    set_colour(screen, colour::light_grey);
    put_text_line(screen, "N>ext Boxer ");
    move_cursor(screen, 21, 34);
    put_text_line(screen, "E>dit Boxer");
    move_cursor(screen, 22, 33);
    put_text_line(screen, "ESC>ape - Quit");
}

Ending start_and_browse(Editor& editor) {
    Screen& screen = editor.console.screen;
    open_graphics_screen(editor.console);
    set_logical_window(screen, -275, -275, 275, 275);
    open_roster(editor.roster);
    editor.record_number = 0;
    clear_screen(screen);
    draw_frame(screen);
    browse_step(editor);
    for (;;) {
        draw_menu(screen);
        const KeyWait wait = wait_key(editor.console, WaitingFor::menu);
        if (wait.state != InputState::open) return ending_of(wait.state);
        const std::string key = upper_case(wait.key);
        if (key == "N") {
            browse_step(editor);
        } else if (key == "E" && editor.record_on_screen) {
            // With no record on screen E is an unknown key: a save would write past the roster.
            return run_edit_pass(editor);
        } else if (wait.key == std::string(1, key_escape)) {
            return say_farewell(editor, Farewell::not_saved);
        }
    }
}

// Shows the trap's message where the cursor stands; returns the lines that
// standard error repeats once the display is gone.
std::string error_trap(Editor& editor, int code, const std::string& cause) {
    Screen& screen = editor.console.screen;
    if (code == failure_code::illegal_request) {
        put_text_line(screen, "This editor only works on a VGA monitor.");
        put_text_line(screen, "Get one before running this again.");
        return cause + "\n";
    }
    put_text_line(screen, "Unknown Error. Oh Well.");
    return "Unknown Error. Oh Well.\n" + cause + "\n";
}

// Closes the roster and gives the display back; the error trap's lines are
// repeated on standard error only then, since leaving the page clears them.
void end_program(Editor& editor, const std::string& error_lines) {
    close_roster(editor.roster);
    editor.console.presenter.finish(editor.console.screen);
    if (!error_lines.empty()) std::cerr << error_lines << std::flush;
}

}  // namespace

int exit_status_of(Ending ending) {
    switch (ending) {
        case Ending::error_trap:
            return 1;
        case Ending::interrupted:
            return 130;
        default:
            return 0;
    }
}

Ending ending_of(InputState state) {
    return state == InputState::interrupted ? Ending::interrupted : Ending::closed;
}

Ending say_farewell(Editor& editor, Farewell farewell) {
    Screen& screen = editor.console.screen;
    close_graphics_screen(editor.console);
    clear_screen(screen);
    set_colour(screen, colour::light_grey);
    if (farewell == Farewell::saved) {
        move_cursor(screen, 1, 11);
        put_text_line(screen, "Changes Saved. Look for more editors from Brisko and P.L.V.");
        return Ending::saved;
    }
    move_cursor(screen, 1, 10);
    put_text_line(screen, "No Changes Saved. Look for more editors from Brisko and P.L.V.");
    return Ending::not_saved;
}

RunResult run_editor(Presenter& presenter, const std::filesystem::path& folder) {
    Editor editor{Console{Screen{}, KeyQueue{}, presenter}, {}, {}, {}, 0, false};
    editor.roster.folder = folder;
    Ending ending = Ending::error_trap;
    std::string error_lines;
    try {
        ending = start_and_browse(editor);
    } catch (const Failure& failure) {
        error_lines = error_trap(editor, failure.code(), failure.what());
    } catch (const std::bad_alloc&) {
        error_lines = error_trap(editor, failure_code::out_of_memory, "out of memory");
    }
    end_program(editor, error_lines);
    return {ending, exit_status_of(ending)};
}

}  // namespace lf
