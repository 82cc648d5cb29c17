/*
 * Runs a crash case in fresh copies of its start folder and judges the outcome. prepare_case makes
 * the clean run, which records the old and new bytes of each watched file and takes from the trace
 * the calls worth injecting at. run_injected then repeats the command with one of those calls
 * killed or failed, compares the files with the recorded bytes and gathers what is wrong in a
 * Verdict. A clean run that breaks the rules throws instead, since its bytes would be no measure
 * for the others.
 */
#include "tests/crash/injected_run.hpp"

#include <csignal>
#include <cstdint>
#include <stdexcept>

#include "testing/roster_files.hpp"
#include "testing/scratch_folder.hpp"
#include "tests/crash/spawned_run.hpp"

namespace lf::crash {
namespace {

// What the save's failures end with, saying what the file now holds.
constexpr const char* says_old = "nothing was written";
constexpr const char* says_new = "could not be confirmed";

// Lets a message of several lines fit in one line of the report: "a\nb\n" becomes "a|b".
std::string one_line(const std::string& text) {
    std::string line;
    for (const char c : text) line += c == '\n' ? '|' : c;
    while (!line.empty() && line.back() == '|') line.pop_back();
    return line;
}

std::string read_text(const std::filesystem::path& path) {
    const Bytes bytes = lf::test::read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// A last line without its newline counts too: "a\nb" and "a\nb\n" both give 2, and empty text
// gives 0.
int line_count(const std::string& text) {
    int lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The subject must come first, as prepare_case and run_injected take the front element for it. A
// case that writes another file watches the roster as well, to notice if it is damaged.
// prepare_case fills in the bytes.
std::vector<WatchedFile> watched_names(const CrashCase& c) {
    std::vector<WatchedFile> watched = {{c.subject, {}, {}}};
    if (c.subject != roster_name) watched.push_back({roster_name, {}, {}});
    return watched;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// The newest backup must hold the roster as it was whenever the roster is new.
void check_backup(const CrashCase& c, const std::filesystem::path& folder, const Bytes& old_roster,
                  std::vector<std::string>& problems) {
    // Call this only when the roster is new. While it is still old, the newest backup may rightly
    // hold an earlier roster.
    if (c.backups != Backups::newest_holds_old) return;
    const auto backup = newest_backup(folder / roster_name);
    if (!backup) {
        problems.push_back("the roster is new but there is no backup");
    } else if (lf::test::read_bytes(*backup) != old_roster) {
        problems.push_back("the roster is new but the newest backup " +
                           backup->filename().string() + " does not hold the old roster");
    }
}

// Runs the follow-up, then looks for files nobody should have left.
void check_leftovers(const CrashCase& c, const Tools& tools, const std::filesystem::path& folder,
                     std::vector<std::string>& problems) {
    // The follow-up runs before the search, so a run may leave a temporary file as long as the
    // next write removes it. With no follow-up, the folder is judged as the run left it.
    const std::vector<std::string> next = follow_up_command(c, tools.programs, folder);
    if (!next.empty()) {
        const lf::test::ProgramRun run = run_spawned(next);
        if (run.exit_status != 0)
            problems.push_back("the next write failed (" + std::to_string(run.exit_status) +
                               "): " + one_line(run.err));
    }
    const std::vector<std::string> left = unexpected_files(folder, roster_name, c.kept);
    if (!left.empty())
        problems.push_back(std::string(next.empty() ? "" : "after the next write, ") +
                           "left over: " + joined(left));
}

// Failed calls: the failure must be told, truthfully, unless the program could
// absorb it and finish the write.
void check_report(const CrashCase& c, const lf::test::ProgramRun& run, FileState subject,
                  std::vector<std::string>& problems) {
    // For the editor, text on standard error counts as telling the failure even when the exit
    // status is 0; for the roster tool only the status counts.
    const bool reported =
        run.exit_status != 0 || (c.program == Program::editor && !run.err.empty());
    if (!reported && subject != FileState::new_bytes)
        problems.push_back("ended without a failure, yet " + c.subject + " is not new");
    if (reported && c.program == Program::roster_tool && line_count(run.err) != 1)
        problems.push_back("the failure took " + std::to_string(line_count(run.err)) +
                           " lines of standard error, not one");
    // This check and the next go by the wording alone, whatever the exit status.
    if (run.err.find(says_old) != std::string::npos && subject != FileState::old_bytes)
        problems.push_back("says nothing was written, yet " + c.subject + " is not old");
    if (run.err.find(says_new) != std::string::npos && subject != FileState::new_bytes)
        problems.push_back("says the new values were written, yet " + c.subject + " is not new");
}

}  // namespace

PreparedCase prepare_case(const CrashCase& c, const Tools& tools) {
    PreparedCase prepared;
    // Only a pointer is kept, so the case must outlive the result and stay in place; a vector of
    // cases must not grow once its elements are prepared.
    prepared.crash_case = &c;
    prepared.watched = watched_names(c);
    lf::test::ScratchFolder folder;
    // The trace goes into a folder of its own, because in the run's folder it would be reported as
    // left over.
    lf::test::ScratchFolder side;
    copy_folder_files(c.start->path(), folder.path());
    for (WatchedFile& w : prepared.watched) w.before = lf::test::read_bytes(folder.path() / w.name);
    // Read before the run, since an undo may make a newer backup and this one would no longer be
    // found as the newest.
    const auto backup = newest_backup(folder.path() / roster_name);
    const Bytes backup_before = backup ? lf::test::read_bytes(*backup) : Bytes();

    const std::filesystem::path trace_file = side.path() / "trace";
    const lf::test::ProgramRun run = run_spawned(clean_trace_command(
        tools.strace, trace_file, case_command(c, tools.programs, folder.path()), c.hard_links));
    // Text from the editor fails the clean run as well, because check_report takes such text for a
    // reported failure.
    if (run.exit_status != 0 || (c.program == Program::editor && !run.err.empty()))
        throw std::runtime_error(c.name + ": the clean run ended with " +
                                 std::to_string(run.exit_status) + ": " + one_line(run.err));
    for (WatchedFile& w : prepared.watched) w.after = lf::test::read_bytes(folder.path() / w.name);
    // With equal old and new bytes, file_state could not tell whether an injected run had written
    // anything.
    if (prepared.watched[0].after == prepared.watched[0].before)
        throw std::runtime_error(c.name + ": the clean run changed nothing in " + c.subject);
    if (c.new_content == NewContent::newest_backup && prepared.watched[0].after != backup_before)
        throw std::runtime_error(c.name + ": the clean run did not put back the newest backup");

    // The clean run must pass the checks that the injected runs get.
    std::vector<std::string> problems;
    // The subject's old bytes can stand for the old roster, because the cases that ask for
    // newest_holds_old all have the roster as their subject.
    check_backup(c, folder.path(), prepared.watched[0].before, problems);
    if (const auto left = unexpected_files(folder.path(), roster_name, c.kept); !left.empty())
        problems.push_back("left over: " + joined(left));
    if (!problems.empty())
        throw std::runtime_error(c.name + ": the clean run fails its checks: " + joined(problems));

    const std::string trace = read_text(trace_file);
    // The trace must show a link call that was made to fail; otherwise the copying of the backup
    // was not exercised and the case would only repeat the plain set.
    if (c.hard_links == HardLinks::refused && !failure_injected(trace, "link") &&
        !failure_injected(trace, "linkat"))
        throw std::runtime_error(c.name + ": the clean run made its backup without a link");
    prepared.calls = writing_calls(trace, folder.path().string());
    // Link calls already fail in each run of such a case, so they are no points to inject at.
    if (c.hard_links == HardLinks::refused)
        std::erase_if(prepared.calls.points,
                      [](const InjectionPoint& p) { return is_link_call(p.syscall); });
    return prepared;
}

Verdict run_injected(const PreparedCase& prepared, const Tools& tools, const InjectionPoint& point,
                     Injection injection) {
    const CrashCase& c = *prepared.crash_case;
    lf::test::ScratchFolder folder;
    lf::test::ScratchFolder side;
    copy_folder_files(c.start->path(), folder.path());
    const std::filesystem::path trace_file = side.path() / "trace";
    const lf::test::ProgramRun run = run_spawned(
        injected_command(tools.strace, trace_file, case_command(c, tools.programs, folder.path()),
                         point, injection, c.hard_links));
    const std::string trace = read_text(trace_file);

    Verdict verdict;
    verdict.message = one_line(run.err);
    if (injection == Injection::kill) {
        // A death by signal is expected as 128 plus its number, 137 for SIGKILL. A program could
        // also exit with 137 by itself, so the trace must name the signal too.
        if (run.exit_status != 128 + SIGKILL ||
            trace.find("killed by SIGKILL") == std::string::npos)
            verdict.problems.push_back("the kill did not happen (status " +
                                       std::to_string(run.exit_status) + ")");
    } else if (!failure_injected(trace, point.syscall)) {
        verdict.problems.push_back("the failure was not injected");
    }

    // The first round of the loop replaces this value, as watched begins with the subject.
    FileState subject_state = FileState::other;
    for (const WatchedFile& w : prepared.watched) {
        const auto now = read_if_there(folder.path() / w.name);
        const FileState state = file_state(now, w.before, w.after);
        const std::string said = describe(state, now, w.before);
        // w is a reference into the vector, so comparing addresses tells the first element from
        // the rest.
        const bool subject = &w == &prepared.watched.front();
        if (subject) {
            subject_state = state;
            verdict.subject = said;
        }
        if (state != FileState::old_bytes && state != FileState::new_bytes)
            verdict.problems.push_back(w.name + " is " + (subject ? "not old or new" : said));
    }
    if (subject_state == FileState::new_bytes)
        check_backup(c, folder.path(), prepared.watched.front().before, verdict.problems);
    // A killed program has no chance to report anything, so its messages are not judged.
    if (injection != Injection::kill) check_report(c, run, subject_state, verdict.problems);
    // Comes last because the follow-up writes to the folder and would change the files and backups
    // examined above.
    check_leftovers(c, tools, folder.path(), verdict.problems);
    return verdict;
}

}  // namespace lf::crash
