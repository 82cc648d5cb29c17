// leatherfist-roster: the whole roster at once, under the editor's own rules. The
// command line is checked whole before anything is opened; each command then runs
// on the roster and returns its status.

#include <iostream>
#include <new>

#include "common/failure.hpp"
#include "tools/roster/command_line.hpp"
#include "tools/roster/stream_sink.hpp"

namespace {

int run_command(const lf::CommandLine& line, lf::Streams streams) {
    switch (line.command) {
        case lf::Command::list:
            return lf::run_list(line.roster, line.format, line.width, streams);
        case lf::Command::show:
            return lf::run_show(line.roster, line.record, line.format, streams);
        case lf::Command::export_rows:
            return lf::run_export(line.roster, line.format, line.output, streams);
        case lf::Command::import:
            return lf::run_import(line.roster, line.import, streams);
        case lf::Command::set:
            return lf::run_set(line.roster, line.set, streams);
        case lf::Command::undo:
            return lf::run_undo(line.roster, line.backup, streams);
        case lf::Command::backups:
            return lf::run_backups(line.roster, streams);
        case lf::Command::diff:
            return lf::run_diff(line.roster, line.other, line.format, streams);
        case lf::Command::check:
            return lf::run_check(line.roster, streams);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const lf::ParsedCommandLine parsed = lf::parse_command_line(argc, argv);
    if (!parsed.line) return parsed.status;
    const lf::CommandLine& line = *parsed.line;

    std::ios::sync_with_stdio(false);
    lf::StreamSink out(std::cout);
    lf::StreamSink err(std::cerr);
    const lf::Streams streams{out, err, line.change_lines};
    // diff's own statuses are diff(1)'s: 1 is "they differ", so trouble is 2.
    const int failed = line.command == lf::Command::diff ? 2 : 1;
    try {
        const int status = run_command(line, streams);
        std::cout << std::flush;
        return status;
    } catch (const lf::Failure& failure) {
        std::cout << std::flush;
        std::cerr << lf::roster_program << ": " << failure.what() << "\n";
        return failed;
    } catch (const std::bad_alloc&) {
        std::cout << std::flush;
        std::cerr << lf::roster_program << ": out of memory\n";
        return failed;
    }
}
