#pragma once
// The bell as a short square-wave beep through SDL audio. The audio device is opened
// at the first beep; where there is none, the bell is silent.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "presenters/window/private/sdl_library.hpp"

namespace lf {

class Beeper {
public:
    explicit Beeper(const SdlFunctions& sdl) : sdl_(&sdl) {}
    Beeper(const Beeper&) = delete;
    Beeper& operator=(const Beeper&) = delete;
    ~Beeper() { close(); }

    // Queues `count` beeps, fewer when many are already waiting to sound.
    void ring(std::uint64_t count);
    // Stops the device once its beeps have sounded, so it does not run on silence.
    void settle();
    // When `settle` should look again; nothing while the device is quiet.
    std::optional<std::chrono::steady_clock::time_point> next_settle() const;
    // Closes the device and SDL's audio, before SDL itself is quit.
    void close();

    // Beeps handed to the device so far.
    std::uint64_t beeps_queued() const { return beeps_queued_; }

private:
    bool open();

    const SdlFunctions* sdl_;
    enum class Device { untried, open, missing };
    Device state_ = Device::untried;
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::int16_t> beep_;  // one beep and the gap after it
    std::chrono::steady_clock::time_point sounding_until_{};
    std::uint64_t beeps_queued_ = 0;
};

}  // namespace lf
