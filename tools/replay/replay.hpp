#pragma once
// Runs the editor's own code on the off-screen presenter with a scripted keyboard
// and reports the screen it leaves.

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

ReplayOutcome run_replay(const std::filesystem::path& folder, KeySource keys);
ReplayOutcome run_replay(const std::filesystem::path& folder, std::deque<Key> keys);

nlohmann::ordered_json replay_report(const ReplayOutcome& outcome);

}  // namespace lf
