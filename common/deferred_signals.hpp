#pragma once
// Holds back the signals that end a run while a save is under way, so that a save is
// never left half done; the one that came is taken, to end the run once the save is
// complete. SIGXFSZ is held too: past a file size limit the write then fails and is
// undone, where the signal would have killed the program half way.

#include <signal.h>

#include <cerrno>

namespace lf {

class DeferredSignals {
public:
    DeferredSignals() {
        sigemptyset(&deferred_);
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ})
            sigaddset(&deferred_, signal_number);
        pthread_sigmask(SIG_BLOCK, &deferred_, &previous_);
    }
    ~DeferredSignals() {
        take_pending();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    DeferredSignals(const DeferredSignals&) = delete;
    DeferredSignals& operator=(const DeferredSignals&) = delete;

    // The first signal held back that ends a run, or 0; none of them stays pending.
    int take_pending() {
        const timespec now{0, 0};
        for (;;) {
            const int signal_number = sigtimedwait(&deferred_, nullptr, &now);
            if (signal_number < 0) {
                if (errno == EINTR) continue;
                return taken_;
            }
            if (signal_number != SIGXFSZ && taken_ == 0) taken_ = signal_number;
        }
    }

private:
    sigset_t deferred_{};
    sigset_t previous_{};
    int taken_ = 0;
};

}  // namespace lf
