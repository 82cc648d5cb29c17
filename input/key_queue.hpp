#pragma once
// The keyboard queue: keys in the order typed, taken without waiting.

#include <cstddef>
#include <deque>
#include <optional>

#include "input/key.hpp"

namespace lf {

// Bounded so that a stuck key cannot grow it without end.
class KeyQueue {
public:
    static constexpr std::size_t capacity = 4096;

    void push(Key key) {
        if (keys_.size() < capacity) keys_.push_back(key);
    }
    bool empty() const { return keys_.empty(); }
    std::optional<Key> take() {
        if (keys_.empty()) return std::nullopt;
        const Key key = keys_.front();
        keys_.pop_front();
        return key;
    }

private:
    std::deque<Key> keys_;
};

// The next queued key, or none; never waits.
inline std::optional<Key> poll_key(KeyQueue& queue) {
    return queue.take();
}

inline Key upper_case(Key key) {
    return key.upper_case();
}

}  // namespace lf
