#pragma once
// The commands that write a user's files, each with the folder its runs start from
// and what must hold of that folder after a run that was killed or failed.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/scratch_folder.hpp"
#include "tests/crash/strace_runs.hpp"

namespace lf::crash {

inline constexpr const char* roster_name = "BCDATA1.DAT";

struct Programs {
    std::string replay;
    std::string roster;
    std::string sample;
};

enum class Program { editor, roster_tool };
// Whether a command that replaced the roster must have kept the old one as its
// newest backup.
enum class Backups { not_made, newest_holds_old };
// What the clean run must leave in the file it writes: any change, or (for an undo)
// the content of the newest backup before it.
enum class NewContent { changed, newest_backup };
// The writing command run after an injected one, which must clear what it left.
enum class FollowUp { none, set_first_boxer, export_again };

struct CrashCase {
    std::string name;
    Program program = Program::roster_tool;
    // The command's arguments after "-C FOLDER"; "{}" at the start of one stands
    // for the folder.
    std::vector<std::string> arguments;
    // The file the command writes; the roster stays as it was otherwise.
    std::string subject = roster_name;
    NewContent new_content = NewContent::changed;
    Backups backups = Backups::not_made;
    FollowUp follow_up = FollowUp::none;
    HardLinks hard_links = HardLinks::made;
    // Files of the folder besides the roster and its backups.
    std::vector<std::string> kept;
    // What every run starts from; shared by the runs, never written.
    std::shared_ptr<lf::test::ScratchFolder> start;
};

// The cases with their start folders made. `notes` gets a line for each case
// the programs cannot run yet.
std::vector<CrashCase> make_cases(const Programs& programs, std::vector<std::string>& notes);

std::vector<std::string> case_command(const CrashCase& c, const Programs& programs,
                                      const std::filesystem::path& folder);

// The follow-up of a run in `folder`, as the folder is now; empty for none.
std::vector<std::string> follow_up_command(const CrashCase& c, const Programs& programs,
                                           const std::filesystem::path& folder);

}  // namespace lf::crash
