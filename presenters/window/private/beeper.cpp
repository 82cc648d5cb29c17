/*
 * Synthesises one beep with its gap, then queues copies of it on an SDL audio device that runs
 * only while there is something to play. The first ring opens the device; each ring starts it and
 * estimates when the queue will run out. The owner is expected to call settle at the times
 * next_settle gives, which pauses the device again once the queue is empty.
 */
#include "presenters/window/private/beeper.hpp"

#include <algorithm>

#include "presenters/window/private/quiet_standard_error.hpp"

namespace lf {

namespace {

constexpr int tone_hz = 800;
constexpr int tone_ms = 100;
constexpr int gap_ms = 40;
constexpr std::int16_t amplitude = 6000;
// Held-down keys that each ring must not pile up seconds of beeping.
constexpr std::uint32_t most_beeps_waiting = 3;

// At 44100 Hz this gives 4410 samples of tone and 1764 of silence. The half period is 44100 / 1600
// = 27 samples, so the sign flips every 27; the minimum of 1 keeps the division below valid at
// very low rates.
std::vector<std::int16_t> square_wave(int sample_rate) {
    const int tone_samples = sample_rate * tone_ms / 1000;
    const int gap_samples = sample_rate * gap_ms / 1000;
    const int half_period = std::max(1, sample_rate / (2 * tone_hz));
    std::vector<std::int16_t> samples(static_cast<std::size_t>(tone_samples + gap_samples), 0);
    for (int i = 0; i < tone_samples; ++i) {
        samples[static_cast<std::size_t>(i)] =
            (i / half_period) % 2 == 0 ? amplitude : static_cast<std::int16_t>(-amplitude);
    }
    return samples;
}

}  // namespace

bool Beeper::open() {
    if (state_ != Device::untried) return state_ == Device::open;
    // Set before the attempt, so that every failing return leaves it so and later rings do not try
    // the device again until close resets it.
    state_ = Device::missing;
    // Without a sound card the ALSA library says so on standard error by itself; the
    // bell is optional, so that stays off the user's terminal.
    const QuietStandardError quiet;
    if (sdl_->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    device_ =
        sdl_->SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        sdl_->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The device may have chosen another rate than the one asked for, so the wave is built for the
    // rate obtained.
    beep_ = square_wave(obtained.freq);
    state_ = Device::open;
    return true;
}

void Beeper::ring(std::uint64_t count) {
    if (count == 0 || !open()) return;
    const auto beep_bytes = static_cast<std::uint32_t>(beep_.size() * sizeof(std::int16_t));
    for (std::uint64_t i = 0; i < count; ++i) {
        // Rounds down, so a beep partly played no longer counts: with 2.5 beeps queued, one more
        // is still added.
        if (sdl_->SDL_GetQueuedAudioSize(device_) / beep_bytes >= most_beeps_waiting) break;
        if (sdl_->SDL_QueueAudio(device_, beep_.data(), beep_bytes) != 0) break;
        ++beeps_queued_;
    }
    sdl_->SDL_PauseAudioDevice(device_, 0);
    const auto waiting_bytes = sdl_->SDL_GetQueuedAudioSize(device_);
    // Rounds up here, so that a partly played beep still gets its full time: 2.5 beeps count as 3,
    // which makes 3 * 140 + 20 = 440 ms.
    const auto waiting_beeps = (waiting_bytes + beep_bytes - 1) / beep_bytes;
    sounding_until_ =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds((tone_ms + gap_ms) * static_cast<int>(waiting_beeps) + 20);
}

void Beeper::settle() {
    if (state_ != Device::open || sdl_->SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING)
        return;
    if (sdl_->SDL_GetQueuedAudioSize(device_) == 0) sdl_->SDL_PauseAudioDevice(device_, 1);
}

std::optional<std::chrono::steady_clock::time_point> Beeper::next_settle() const {
    if (state_ != Device::open || sdl_->SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING)
        return std::nullopt;
    // Once the expected end has passed, check now and then until the device drained.
    return std::max(sounding_until_,
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
}

void Beeper::close() {
    if (state_ == Device::open) {
        sdl_->SDL_CloseAudioDevice(device_);
        sdl_->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    device_ = 0;
    state_ = Device::untried;
}

}  // namespace lf
