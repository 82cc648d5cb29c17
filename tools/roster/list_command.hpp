#pragma once
// The roster as rows, in the list's and the export's formats.

#include <string>

#include "roster/roster_file.hpp"
#include "tools/roster/commands.hpp"
#include "tools/roster/text_sink.hpp"

namespace lf {

// Every record of the open roster as a row, in `format` (csv or json, as export
// writes them), to `out`, which a message calls `out_name`. The table is the list
// command's alone, so that what only calls this (the page) goes without its code.
void write_rows(RosterFile& file, Format format, TextSink& out, const std::string& out_name);

}  // namespace lf
