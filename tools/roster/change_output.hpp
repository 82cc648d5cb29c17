#pragma once
// The end of `set` and `import`: the changes written all at once unless it is a dry
// run, then printed field by field.

#include "roster/change_spool.hpp"
#include "roster/roster_file.hpp"
#include "tools/roster/commands.hpp"

namespace lf {

// A dry run opens the roster for reading only, so that a read-only roster can have one.
RosterAccess access_for(WriteMode write);

// Saves the changes (never with WriteMode::dry_run, nor when there are none), then
// prints "record N (NAME): FIELD OLD -> NEW" for every field that changed (unless
// streams.change_lines leaves them out) and a closing line. A dry run prints the
// same lines, and so does a failed save before its Failure goes on, each closed by
// "would change". Returns the exit status: 128 + the signal when one came during the
// save, which it held back until the save was done (the field lines are then left out).
int print_and_save(RosterFile& roster, ChangeSpool& changes, WriteMode write, BackupPolicy backup,
                   Streams streams);

// Tells standard error, once, that a save waits for another program's lock.
LockNotice lock_notice_to(TextSink& err);

}  // namespace lf
