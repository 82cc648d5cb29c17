#pragma once
// The roster as rows, in the list's and the export's formats.

#include <string>

#include "roster/roster_file.hpp"
#include "tools/roster/commands.hpp"
#include "tools/roster/text_sink.hpp"

namespace lf {

// Every record of the open roster as a row, in `format` (table, csv or json), to
// `out`, which a message calls `out_name`.
void write_rows(RosterFile& file, Format format, TextSink& out, const std::string& out_name);

}  // namespace lf
