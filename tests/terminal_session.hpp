#pragma once
// The built editor on a pseudo-terminal with an emulated terminal as its screen, in
// a scratch folder of its own with the roster given.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_emulator.hpp"
#include "test_support.hpp"
#include "testing/terminal_pty.hpp"

namespace lf::test {

// The terminal's colour numbers of the page colours the editor uses.
namespace terminal_colour {
inline constexpr int black = 0;
inline constexpr int blue = 4;
inline constexpr int cyan = 6;
inline constexpr int light_grey = 7;
inline constexpr int yellow = 11;
inline constexpr int light_blue = 12;
inline constexpr int light_cyan = 14;
inline constexpr int white = 15;
}  // namespace terminal_colour

// Characters the terminal shows for the bars.
inline constexpr char32_t full_block = U'\u2588';
inline constexpr char32_t left_half = U'\u258C';
inline constexpr char32_t left_eighth = U'\u258F';
inline constexpr char32_t light_shade = U'\u2591';

// Something the user had on the terminal before, which must still be there after.
inline const std::string history_line = "earlier output";

enum class RosterMode { writable, read_only };

// How a session that names its folder on the command line starts.
struct SessionStart {
    PtySize size;
    std::vector<std::string> options = {"--terminal"};  // the folder is named after them
    std::string term = "xterm-256color";
    RosterMode mode = RosterMode::writable;
    // Nobody, so that a read-only roster is one for root too; then `program` is a
    // ProgramForNobody's copy of the editor.
    PtyUser user = PtyUser::me;
    std::filesystem::path program = LF_EDITOR_BINARY;
};

class TerminalSession {
public:
    explicit TerminalSession(const std::vector<std::uint8_t>& roster, PtySize size = {},
                             std::vector<std::string> arguments = {"--terminal"})
        : terminal_(size.rows, size.columns) {
        test::write_bytes(folder_.roster(), roster);
        start(folder_.path(), size, std::move(arguments));
    }
    // On a terminal of type `term` in `locale`.
    TerminalSession(const std::vector<std::uint8_t>& roster, PtySize size, std::string term,
                    std::string locale)
        : terminal_(size.rows, size.columns) {
        test::write_bytes(folder_.roster(), roster);
        start(folder_.path(), size, {"--terminal"}, std::move(term), std::move(locale));
    }
    // Runs in `folder`, whose roster is there already (another session's, say).
    explicit TerminalSession(const std::filesystem::path& folder) : terminal_(30, 80) {
        start(folder, {}, {"--terminal"});
    }
    // With the scratch folder named on the command line, holding `roster`, or no
    // roster file at all when there is none.
    // A pty without a size shows what it is sent on a terminal of the usual size.
    TerminalSession(const std::optional<std::vector<std::uint8_t>>& roster, const SessionStart& how)
        : terminal_(how.size.rows > 0 ? how.size.rows : 24,
                    how.size.columns > 0 ? how.size.columns : 80) {
        if (roster) test::write_bytes(folder_.roster(), *roster);
        if (how.user == PtyUser::nobody)
            std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
        using std::filesystem::perms;
        if (roster && how.mode == RosterMode::read_only)
            std::filesystem::permissions(
                folder_.roster(), perms::owner_read | perms::group_read | perms::others_read);
        else if (roster && how.user == PtyUser::nobody)
            std::filesystem::permissions(
                folder_.roster(), perms::owner_read | perms::owner_write | perms::group_read |
                                      perms::group_write | perms::others_read |
                                      perms::others_write);
        std::vector<std::string> arguments = how.options;
        arguments.push_back(folder_.path().string());
        start(folder_.path(), how.size, std::move(arguments), how.term, "C.UTF-8", how.user,
              how.program);
    }

    EditorOnPty& editor() { return *editor_; }
    EmulatedTerminal& terminal() { return terminal_; }
    // Every byte the editor sent to the terminal.
    const std::string& sent() const { return sent_; }
    const test::ScratchFolder& folder() const { return folder_; }

    bool wait_for_text(std::string_view needle,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return editor_->read_until([&] { return terminal_.screen_contains(needle); }, limit);
    }
    bool wait_for_menu() { return wait_for_text("ESC>ape - Quit"); }

    void resize(PtySize size) {
        terminal_.resize(size.rows, size.columns);
        editor_->resize(size);
    }

private:
    void start(const std::filesystem::path& folder, PtySize size,
               std::vector<std::string> arguments, std::string term = "xterm-256color",
               std::string locale = "C.UTF-8", PtyUser user = PtyUser::me,
               std::filesystem::path program = LF_EDITOR_BINARY) {
        terminal_.feed(history_line + "\r\n");
        PtyRun run;
        run.folder = folder;
        run.size = size;
        run.arguments = std::move(arguments);
        run.term = std::move(term);
        run.locale = std::move(locale);
        run.user = user;
        run.program = std::move(program);
        editor_ = std::make_unique<EditorOnPty>(run);
        editor_->set_sink([this](std::string_view bytes) {
            sent_ += bytes;
            terminal_.feed(bytes);
        });
        terminal_.set_reply([this](std::string_view bytes) { editor_->type(bytes); });
    }

    test::ScratchFolder folder_;
    EmulatedTerminal terminal_;
    std::unique_ptr<EditorOnPty> editor_;
    std::string sent_;
};

}  // namespace lf::test
