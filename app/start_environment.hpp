#pragma once
// What the editor's start reads of its environment, read once: where the remembered
// folder lives, whether a display is there for a chooser, and where to find one.

#include <filesystem>
#include <optional>
#include <string>

namespace lf {

struct StartEnvironment {
    std::string home;
    std::string config_home;      // XDG_CONFIG_HOME as it is set
    std::string display;          // DISPLAY
    std::string wayland_display;  // WAYLAND_DISPLAY
    std::string session_bus;      // DBUS_SESSION_BUS_ADDRESS
    std::string runtime_dir;      // XDG_RUNTIME_DIR
    std::string path;             // PATH
    // LEATHERFIST_DEBUG asks for why each chooser could not be asked.
    bool debug = false;
};

StartEnvironment read_start_environment();

// The folder of the user's configuration by the XDG rules: XDG_CONFIG_HOME when it
// is an absolute path, else HOME/.config; nothing when HOME is no absolute path either.
std::optional<std::filesystem::path> config_folder(const StartEnvironment& environment);

// Whether a display is named that a chooser could show itself on.
bool display_named(const StartEnvironment& environment);

}  // namespace lf
