#pragma once
// What the program flow owns for the whole run, and the ways a run can end.

#include "roster/boxer_record.hpp"
#include "roster/roster_file.hpp"
#include "input/console.hpp"
#include "sheet/sheet.hpp"

namespace lf {

enum class Ending {
    saved,        // the saved farewell
    not_saved,    // the not-saved farewell
    error_trap,   // a failure ended the run
    interrupted,  // Ctrl+C or a signal: ended at once, nothing written
    closed,       // input ended (window closed, key script used up): nothing written
};

int exit_status_of(Ending ending);

struct Editor {
    Console console;
    RosterFile roster;
    WorkingRecord record;
    SheetState sheet;
    int record_number = 0;
    // False before the first record and once the end of the roster was shown.
    bool record_on_screen = false;
};

Ending ending_of(InputState state);

enum class Farewell { saved, not_saved };
Ending say_farewell(Editor& editor, Farewell farewell);

}  // namespace lf
