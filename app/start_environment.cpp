/*
 * Reads the environment variables the start depends on into one StartEnvironment, and answers from
 * it where the configuration folder is and whether a display is named. An unset variable becomes
 * an empty string, so later code cannot tell the two apart.
 */
#include "app/start_environment.hpp"

#include <cstdlib>

namespace lf {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

StartEnvironment read_start_environment() {
    // The values are matched to the members by position, so the order here must follow the struct.
    // The last is true for "1" or even "no", but false for "0", empty or unset.
    return {variable("HOME"),
            variable("XDG_CONFIG_HOME"),
            variable("DISPLAY"),
            variable("WAYLAND_DISPLAY"),
            variable("DBUS_SESSION_BUS_ADDRESS"),
            variable("XDG_RUNTIME_DIR"),
            variable("PATH"),
            !variable("LEATHERFIST_DEBUG").empty() && variable("LEATHERFIST_DEBUG") != "0"};
}

std::optional<std::filesystem::path> config_folder(const StartEnvironment& environment) {
    // A relative XDG_CONFIG_HOME is to be ignored, as an empty one is.
    const std::filesystem::path configured = environment.config_home;
    if (configured.is_absolute()) return configured;
    const std::filesystem::path home = environment.home;
    // A home of "/home/ann" gives "/home/ann/.config".
    if (home.is_absolute()) return home / ".config";
    return std::nullopt;
}

bool display_named(const StartEnvironment& environment) {
    return !environment.display.empty() || !environment.wayland_display.empty();
}

}  // namespace lf
