/*
 * Finishes an edit: one key settles the money, a second the save, and the result ends the run. The
 * money answer changes only the sheet and the record in memory; write_back puts the record into
 * the roster before the saved farewell is drawn. Input that ends at either question returns before
 * that write.
 */
#include "interaction/money_and_save.hpp"

#include "common/deferred_signals.hpp"
#include "roster/record_save.hpp"
#include "screen/page.hpp"

namespace lf {

int write_back(Editor& editor) {
    // Must exist before the save starts, so that a signal arriving meanwhile is held back and can
    // be returned.
    DeferredSignals deferred;
    save_record(editor.roster, editor.record, editor.record_number);
    return deferred.take_pending();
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
    // Only Y raises the money; any other key prints the old text again.
    if (upper_case(money.key).is('Y')) {
        set_colour(screen, layout::value_colour);
        editor.sheet.money_text = "16777215";
        move_cursor(screen, layout::money_row, layout::entry_column);
        put_text_line(screen, editor.sheet.money_text);
        set_money(editor.record, largest_money);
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
    // Only N declines; any other key saves.
    if (upper_case(save.key).is('N')) return say_farewell(editor, Farewell::not_saved);
    const int signal_number = write_back(editor);
    RunResult result = say_farewell(editor, Farewell::saved);
    // A signal that came during the save ends the run now that the save is done.
    result.signal = signal_number;
    // A held-back SIGINT makes exit_status_of give 130, though the ending stays saved.
    return result;
}

}  // namespace lf
