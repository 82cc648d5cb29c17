#pragma once
// The end of `set` and `import`: what changes, printed field by field, then written
// all at once unless it is a dry run.

#include <vector>

#include "roster/roster_changes.hpp"
#include "roster/roster_file.hpp"
#include "tools/roster/commands.hpp"

namespace lf {

// A dry run opens the roster for reading only, so that a read-only roster can have one.
RosterAccess access_for(WriteMode write);

// Prints "record N (NAME): FIELD OLD -> NEW" for every field that changes and a
// closing line, then saves the changes (never with WriteMode::dry_run, nor when
// there are none). Returns the exit status: 128 + the signal when one came during
// the save, which it held back until the save was done.
int print_and_save(RosterFile& roster, std::vector<RecordChange>& changes, WriteMode write,
                   BackupPolicy backup, Streams streams);

// Tells standard error, once, that a save waits for another program's lock.
LockNotice lock_notice_to(std::ostream& err);

}  // namespace lf
