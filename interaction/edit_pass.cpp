// Each field prompt: the hint, a pause, the hint blanked, the entry typed at
// column 17, then the old value or the accepted entry printed again from column 16.

#include "interaction/edit_pass.hpp"

#include <chrono>

#include "input/line_input.hpp"
#include "interaction/money_and_save.hpp"
#include "screen/number_format.hpp"
#include "screen/page.hpp"
#include "sheet/stat_bars.hpp"

namespace lf {
namespace {

struct FieldPrompt {
    Field field;
    const char* hint;
    int pause_steps;
    // Blanks printed over the hint from the same column, so at least its visible length: 41 for
    // the 41 characters of the total_fights hint.
    int blank_run;
};

constexpr const char* count_hint = "(0-255)";
constexpr FieldPrompt field_prompts[] = {
    {Field::rank, "(1-51)", 1500, 7},
    {Field::total_fights, "(Keep Low Else Your Boxer is Old) (0-255)", 2000, 41},
    {Field::wins, count_hint, 1500, 12},
    {Field::losses, count_hint, 1500, 12},
    {Field::kos, count_hint, 1500, 12},
    {Field::tkos, count_hint, 1500, 12},
    {Field::disqualified, count_hint, 1500, 12},
    {Field::speed, "(1-255)       ", 1500, 12},
    {Field::power, "(1-255)       ", 1500, 12},
    {Field::stamina, "(1-255)         ", 1500, 12},
    {Field::overall, "(1-255)         ", 1500, 12},
};

bool is_rating(Field field) {
    return layout::row_of(field) >= layout::first_rating_row;
}

// 1500 empty steps of the original loop last about a second.
std::chrono::milliseconds pause_length(int steps) {
    // Multiplying first keeps the fraction: 1500 steps give 1000 ms and 2000 give 1333 ms, where
    // steps * (2 / 3) would give 0.
    return std::chrono::milliseconds(steps * 2 / 3);
}

// Both ends of the range count, and the entry must be whole, so 12.5 is refused. Each field in
// field_prompts must have a writable range, since it is dereferenced here.
bool accepts(const FieldPrompt& prompt, float entry) {
    const FieldRange range = *rule_of(prompt.field).writable;
    return entry >= static_cast<float>(range.lowest) &&
           entry <= static_cast<float>(range.highest) &&
           integer_part(static_cast<double>(entry)) == static_cast<double>(entry);
}

// Returns the state that ended input, or an open one when the field is done.
InputState run_field_prompt(Editor& editor, const FieldPrompt& prompt) {
    Console& console = editor.console;
    Screen& screen = console.screen;
    const int row = layout::row_of(prompt.field);

    move_cursor(screen, row, layout::entry_column);
    set_colour(screen, layout::hint_colour);
    put_text_line(screen, prompt.hint);
    const InputState paused =
        console.presenter.pause(screen, console.keys, pause_length(prompt.pause_steps));
    // Input that ends here leaves before the entry is read, with this field's sheet and record
    // values unchanged.
    if (!paused.is_open()) return paused;
    move_cursor(screen, row, layout::entry_column);
    put_text_line(screen, std::string(static_cast<std::size_t>(prompt.blank_run), ' '));
    move_cursor(screen, row, layout::entry_column);
    const NumberLine entry = read_number_line(console);
    if (!entry.state.is_open()) return entry.state;

    set_colour(screen, layout::value_colour);
    // A refused entry is not asked for again: the old value is printed again and the open state
    // sends the pass on to the next field.
    if (!accepts(prompt, entry.value)) {
        move_cursor(screen, row, layout::value_column);
        if (is_rating(prompt.field)) {
            put_number(screen, editor.sheet[prompt.field]);
            put_text_line(screen, layout::out_of_255_rejected);
        } else {
            put_number_line(screen, editor.sheet[prompt.field]);
        }
        return input_open;
    }
    // Set before the bar is drawn, because draw_stat_bar gets the sheet and not the entry.
    editor.sheet[prompt.field] = entry.value;
    move_cursor(screen, row, layout::value_column);
    if (is_rating(prompt.field)) {
        put_number(screen, entry.value);
        put_text_line(screen, layout::out_of_255_accepted);
        draw_stat_bar(screen, editor.sheet, prompt.field);
    } else {
        put_number_line(screen, entry.value);
    }
    // Changes only the record in memory; write_back saves it after the save question. The entry is
    // whole by now, so rounding keeps its value.
    store(editor.record, prompt.field,
          static_cast<std::uint32_t>(round_to_integer(static_cast<double>(entry.value))));
    return input_open;
}

}  // namespace

RunResult run_edit_pass(Editor& editor) {
    // Table order is prompt order. Ended input skips the remaining fields and both closing
    // questions, so write_back is not reached.
    for (const FieldPrompt& prompt : field_prompts) {
        const InputState state = run_field_prompt(editor, prompt);
        if (!state.is_open()) return ending_of(state);
    }
    return ask_money_and_save(editor);
}

}  // namespace lf
