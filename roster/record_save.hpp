#pragma once
// The save of one record: its editable cells go back into the record's own bytes of
// the roster, all or nothing, and only while the file is still the one that was
// opened and still holds the record as it was read.

#include "roster/boxer_record.hpp"
#include "roster/roster_file.hpp"

namespace lf {

// Writes the editable cells of `record` (record number `record_number`, the one read
// last) in one positioned write, makes them durable and closes the roster.
//
// Under an exclusive lock on the roster it first checks that the name still means
// the file that was opened and that the record's bytes are still those read; any
// growth an incomplete last record needs is reserved before anything is written,
// and a write that fails half way is undone. Every failure is a Failure whose cause
// line ends in what the file now holds: "nothing was written", or that the new
// values were written but could not be confirmed on disk.
void save_record(RosterFile& roster, const WorkingRecord& record, int record_number);

}  // namespace lf
