// The portal is asked in three steps: is a session bus there at all (without one,
// libportal is not even loaded); does a portal with a FileChooser answer on it;
// then the OpenFile request itself, run on a main loop of its own until the
// portal's response comes. libportal and GLib are reached through dlopen, their
// functions typed by libportal's own declarations.

#include "app/portal_chooser.hpp"

#include <dlfcn.h>
#include <libportal/portal.h>
#include <sys/stat.h>

#include <optional>

namespace lf {
namespace {

constexpr const char* portal_library = "libportal.so.1";
constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
// Long enough for the bus to start a portal that is activated on demand.
constexpr int probe_timeout_ms = 25000;

// Debian's libportal has no flag for the OpenFile's directory option, so the roster
// file is chosen and its folder opened; a portal that answers with a folder is taken
// at its word as well.
constexpr const char* title = "Leatherfist Character Editor: choose the game's BCDATA1.DAT";
constexpr const char* filters =
    "[('Leatherfist roster (BCDATA1.DAT)', [(uint32 0, 'BCDATA1.DAT'), (uint32 0, "
    "'bcdata1.dat'), (uint32 0, '[Bb][Cc][Dd][Aa][Tt][Aa]1.[Dd][Aa][Tt]')]), ('All files', "
    "[(uint32 0, '*')])]";

struct PortalFunctions {
    decltype(&xdp_portal_new) portal_new;
    decltype(&xdp_portal_open_file) open_file;
    decltype(&xdp_portal_open_file_finish) open_file_finish;
    decltype(&g_bus_get_sync) bus_get_sync;
    decltype(&g_dbus_connection_call_sync) call_sync;
    decltype(&g_variant_new) variant_new;
    decltype(&g_variant_new_parsed) variant_new_parsed;
    decltype(&g_variant_ref_sink) variant_ref_sink;
    decltype(&g_variant_unref) variant_unref;
    decltype(&g_variant_lookup) variant_lookup;
    decltype(&g_main_loop_new) main_loop_new;
    decltype(&g_main_loop_run) main_loop_run;
    decltype(&g_main_loop_quit) main_loop_quit;
    decltype(&g_main_loop_unref) main_loop_unref;
    decltype(&g_object_unref) object_unref;
    decltype(&g_error_free) error_free;
    decltype(&g_io_error_quark) io_error_quark;
    decltype(&g_filename_from_uri) filename_from_uri;
    decltype(&g_free) free;
};

std::string last_load_error() {
    const char* error = ::dlerror();
    return error != nullptr ? error : "no reason given";
}

template <typename Function>
bool look_up(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// The library stays loaded for the rest of the run: GLib cannot be unloaded.
std::optional<PortalFunctions> load_portal(std::string& why) {
    void* library = ::dlopen(portal_library, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        why = "libportal cannot be loaded: " + last_load_error();
        return std::nullopt;
    }
    PortalFunctions f{};
    const bool found = look_up(library, "xdp_portal_new", f.portal_new) &&
                       look_up(library, "xdp_portal_open_file", f.open_file) &&
                       look_up(library, "xdp_portal_open_file_finish", f.open_file_finish) &&
                       look_up(library, "g_bus_get_sync", f.bus_get_sync) &&
                       look_up(library, "g_dbus_connection_call_sync", f.call_sync) &&
                       look_up(library, "g_variant_new", f.variant_new) &&
                       look_up(library, "g_variant_new_parsed", f.variant_new_parsed) &&
                       look_up(library, "g_variant_ref_sink", f.variant_ref_sink) &&
                       look_up(library, "g_variant_unref", f.variant_unref) &&
                       look_up(library, "g_variant_lookup", f.variant_lookup) &&
                       look_up(library, "g_main_loop_new", f.main_loop_new) &&
                       look_up(library, "g_main_loop_run", f.main_loop_run) &&
                       look_up(library, "g_main_loop_quit", f.main_loop_quit) &&
                       look_up(library, "g_main_loop_unref", f.main_loop_unref) &&
                       look_up(library, "g_object_unref", f.object_unref) &&
                       look_up(library, "g_error_free", f.error_free) &&
                       look_up(library, "g_io_error_quark", f.io_error_quark) &&
                       look_up(library, "g_filename_from_uri", f.filename_from_uri) &&
                       look_up(library, "g_free", f.free);
    if (!found) {
        why = "libportal lacks a function the editor calls: " + last_load_error();
        return std::nullopt;
    }
    return f;
}

// GLib's own checking casts would call into it before it is loaded, so plain casts
// stand in for G_VARIANT_TYPE and XDP_PORTAL below.

// GLib looks for the session bus in these two places before it would start one.
bool session_bus_named(const StartEnvironment& environment) {
    if (!environment.session_bus.empty()) return true;
    if (environment.runtime_dir.empty()) return false;
    struct stat info {};
    const std::string socket = environment.runtime_dir + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string message_of(const PortalFunctions& f, GError* error) {
    std::string message = error != nullptr && error->message != nullptr ? error->message : "";
    if (error != nullptr) f.error_free(error);
    return message;
}

// Asks the portal for its FileChooser's version: an error when none answers.
bool file_chooser_answers(const PortalFunctions& f, std::string& why) {
    GError* error = nullptr;
    GDBusConnection* bus = f.bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        why = "no session bus: " + message_of(f, error);
        return false;
    }
    GVariant* version =
        f.call_sync(bus, portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get",
                    f.variant_new("(ss)", "org.freedesktop.portal.FileChooser", "version"),
                    reinterpret_cast<const GVariantType*>("(v)"), G_DBUS_CALL_FLAGS_NONE,
                    probe_timeout_ms, nullptr, &error);
    f.object_unref(bus);
    if (version == nullptr) {
        why = "no desktop portal with a file chooser: " + message_of(f, error);
        return false;
    }
    f.variant_unref(version);
    return true;
}

struct OpenFileCall {
    const PortalFunctions* functions = nullptr;
    GMainLoop* loop = nullptr;
    GVariant* results = nullptr;
    GError* error = nullptr;
};

void open_file_done(GObject* portal, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<OpenFileCall*>(data);
    call->results = call->functions->open_file_finish(reinterpret_cast<XdpPortal*>(portal), result,
                                                      &call->error);
    call->functions->main_loop_quit(call->loop);
}

ChooserAnswer answer_of(const PortalFunctions& f, OpenFileCall& call) {
    if (call.results == nullptr) {
        const bool cancelled = call.error != nullptr && call.error->domain == f.io_error_quark() &&
                               call.error->code == G_IO_ERROR_CANCELLED;
        const std::string message = message_of(f, call.error);
        if (cancelled) return {ChooserOutcome::cancelled, {}, {}};
        return {ChooserOutcome::unavailable, {}, "the desktop portal's chooser failed: " + message};
    }
    const char** uris = nullptr;
    ChooserAnswer answer{ChooserOutcome::cancelled, {}, {}};
    if (f.variant_lookup(call.results, "uris", "^a&s", &uris) && uris != nullptr &&
        uris[0] != nullptr) {
        GError* error = nullptr;
        char* path = f.filename_from_uri(uris[0], nullptr, &error);
        if (path != nullptr) {
            answer = {ChooserOutcome::chosen, path, {}};
            f.free(path);
        } else {
            answer = {ChooserOutcome::unavailable,
                      {},
                      "the desktop portal chose no local file: " + message_of(f, error)};
        }
    }
    f.free(static_cast<void*>(uris));
    f.variant_unref(call.results);
    return answer;
}

}  // namespace

ChooserAnswer ask_portal(const StartEnvironment& environment) {
    if (!session_bus_named(environment)) return {ChooserOutcome::unavailable, {}, "no session bus"};
    std::string why;
    const std::optional<PortalFunctions> f = load_portal(why);
    if (!f || !file_chooser_answers(*f, why)) return {ChooserOutcome::unavailable, {}, why};

    XdpPortal* portal = f->portal_new();
    GVariant* filter_list = f->variant_ref_sink(f->variant_new_parsed(filters));
    OpenFileCall call{&*f, f->main_loop_new(nullptr, FALSE), nullptr, nullptr};
    f->open_file(portal, nullptr, title, filter_list, nullptr, nullptr, XDP_OPEN_FILE_FLAG_NONE,
                 nullptr, open_file_done, &call);
    f->main_loop_run(call.loop);
    f->main_loop_unref(call.loop);
    f->variant_unref(filter_list);
    ChooserAnswer answer = answer_of(*f, call);
    f->object_unref(portal);
    return answer;
}

}  // namespace lf
