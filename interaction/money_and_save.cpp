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

Ending ask_money_and_save(Editor& editor) {
    Console& console = editor.console;
    Screen& screen = console.screen;

    move_cursor(screen, 18, 17);
    set_colour(screen, colour::white);
    put_text_line(screen, "(Max Money Out?) (y/N)");
    const KeyWait money = wait_key(console, WaitingFor::money);
    if (money.state != InputState::open) return ending_of(money.state);
    move_cursor(screen, 18, 17);
    put_text_line(screen, std::string(25, ' '));
    if (upper_case(money.key) == "Y") {
        set_colour(screen, colour::light_cyan);
        editor.sheet.money_text = "16777215";
        move_cursor(screen, 18, 17);
        put_text_line(screen, editor.sheet.money_text);
        editor.record[cell::money_high] = 255;
        editor.record[cell::money_middle] = 255;
        editor.record[cell::money_low] = 255;
    } else {
        move_cursor(screen, 18, 16);
        set_colour(screen, colour::light_cyan);
        put_text_line(screen, editor.sheet.money_text);
    }

    move_cursor(screen, 24, 34);
    set_colour(screen, colour::yellow);
    put_text_line(screen, "Save (Y/n):");
    const KeyWait save = wait_key(console, WaitingFor::save);
    if (save.state != InputState::open) return ending_of(save.state);
    if (upper_case(save.key) == "N") return say_farewell(editor, Farewell::not_saved);
    write_back(editor);
    return say_farewell(editor, Farewell::saved);
}

}  // namespace lf
