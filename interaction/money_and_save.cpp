#include "interaction/money_and_save.hpp"

#include <signal.h>

#include "screen/page.hpp"

namespace lf {
namespace {

// Holds back the signals that end a run while the save is under way, so that a
// save is never left half done; they are delivered once it is complete.
class DeferredSignals {
public:
    DeferredSignals() {
        sigset_t deferred;
        sigemptyset(&deferred);
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&deferred, signal_number);
        pthread_sigmask(SIG_BLOCK, &deferred, &previous_);
    }
    ~DeferredSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    DeferredSignals(const DeferredSignals&) = delete;
    DeferredSignals& operator=(const DeferredSignals&) = delete;

private:
    sigset_t previous_{};
};

}  // namespace

void write_back(Editor& editor) {
    const DeferredSignals deferred;
    for (int cell_index : editable_cells)
        write_cell(editor.roster, editor.record, editor.record_number, cell_index);
    flush_and_close_roster(editor.roster);
}

RunResult ask_money_and_save(Editor& editor) {
    Console& console = editor.console;
    Screen& screen = console.screen;
    const layout::PlacedText& question = layout::money_question;

    move_cursor(screen, question.row, question.column);
    set_colour(screen, question.colour);
    put_text_line(screen, question.text);
    const KeyWait money = wait_key(console, WaitingFor::money);
    if (!money.state.is_open()) return ending_of(money.state);
    move_cursor(screen, question.row, question.column);
    put_text_line(screen, std::string(layout::money_question_blanks, ' '));
    if (upper_case(money.key).is('Y')) {
        set_colour(screen, layout::value_colour);
        editor.sheet.money_text = "16777215";
        move_cursor(screen, layout::money_row, layout::entry_column);
        put_text_line(screen, editor.sheet.money_text);
        editor.record[cell::money_high] = 255;
        editor.record[cell::money_middle] = 255;
        editor.record[cell::money_low] = 255;
    } else {
        move_cursor(screen, layout::money_row, layout::value_column);
        set_colour(screen, layout::value_colour);
        put_text_line(screen, editor.sheet.money_text);
    }

    move_cursor(screen, layout::save_question.row, layout::save_question.column);
    set_colour(screen, layout::save_question.colour);
    put_text_line(screen, layout::save_question.text);
    const KeyWait save = wait_key(console, WaitingFor::save);
    if (!save.state.is_open()) return ending_of(save.state);
    if (upper_case(save.key).is('N')) return say_farewell(editor, Farewell::not_saved);
    write_back(editor);
    return say_farewell(editor, Farewell::saved);
}

}  // namespace lf
