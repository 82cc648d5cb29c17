#include "presenters/window/private/x_errors.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace lf {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

// SDL loads Xlib itself at run time; so does this, to need no link with it.
SetErrorHandler set_error_handler() {
    void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) xlib = ::dlopen("libX11.so.6", RTLD_LAZY);
    if (xlib == nullptr) return nullptr;
    return reinterpret_cast<SetErrorHandler>(::dlsym(xlib, "XSetErrorHandler"));
}

int on_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    // Xlib gives back its own handler only in exchange: setting the default returns
    // this one, setting this one again returns the default.
    const SetErrorHandler set = set_error_handler();
    if (set == nullptr) return 0;
    set(nullptr);
    const ErrorHandler xlib_default = set(on_x_error);
    return xlib_default != nullptr ? xlib_default(display, error) : 0;
}

}  // namespace

void pass_wakeups_to_gone_windows() {
    if (const SetErrorHandler set = set_error_handler()) set(on_x_error);
}

}  // namespace lf
