#pragma once
// Runs the editor's own code on the off-screen presenter with a scripted keyboard
// and reports the screen it leaves.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "interaction/program_flow.hpp"
#include "presenters/offscreen/offscreen_presenter.hpp"
#include "screen/screen.hpp"

namespace lf {

struct ReplayOutcome {
    RunResult result;
    bool ended = false;  // false when the script ran out while the editor waited
    std::optional<WaitingFor> waiting_for;
    Screen screen;
};

// The run begins at record `first_record`, as the editor's --record does.
ReplayOutcome run_replay(const std::filesystem::path& folder, KeySource keys,
                         std::uint64_t first_record = 1);
ReplayOutcome run_replay(const std::filesystem::path& folder, std::deque<Key> keys,
                         std::uint64_t first_record = 1);

nlohmann::ordered_json replay_report(const ReplayOutcome& outcome);

}  // namespace lf
