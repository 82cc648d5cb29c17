#pragma once
// What the program flow owns for the whole run, and the ways a run can end.

#include <string>
#include <vector>

#include "input/console.hpp"
#include "roster/boxer_record.hpp"
#include "roster/roster_file.hpp"
#include "sheet/sheet.hpp"

namespace lf {

enum class Ending {
    saved,        // the saved farewell
    not_saved,    // the not-saved farewell
    error_trap,   // a failure ended the run
    interrupted,  // Ctrl+C or a signal: ended at once, nothing written
    closed,       // input ended (window closed, key script used up): nothing written
};

// How a run ended, with what the caller still has to tell the user.
struct RunResult {
    Ending ending = Ending::not_saved;
    // The signal of an interrupt (SIGINT for Ctrl+C), or of one that came during a save.
    int signal = 0;
    // For standard error once the display is gone: the error trap's message and its cause.
    std::vector<std::string> error_lines;
};

// The process exit status of a run: 0 after a farewell or when input ended, 1 after
// the error trap, 128 + the signal after an interrupt or a signal during the save,
// as the shells report it.
int exit_status_of(const RunResult& result);

struct Editor {
    Console console;
    RosterFile roster;
    WorkingRecord record;
    SheetState sheet;
    int record_number = 0;
    // False before the first record and once the end of the roster was shown.
    bool record_on_screen = false;
};

// What a wait that did not bring a key ends the run with.
RunResult ending_of(InputState state);

enum class Farewell { saved, not_saved };
RunResult say_farewell(Editor& editor, Farewell farewell);

}  // namespace lf
