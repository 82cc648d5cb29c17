#pragma once
// The page's pixels, one colour index a byte, in memory that comes zeroed from the
// allocator: a large block is fresh pages that cost nothing until written, so the
// rows nothing is drawn on are never touched.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace lf {

class PixelPage {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    explicit PixelPage(std::size_t size);
    PixelPage(const PixelPage& other);
    PixelPage& operator=(const PixelPage& other);
    // A page moved from is empty.
    PixelPage(PixelPage&& other) noexcept
        : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
    PixelPage& operator=(PixelPage&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::size_t size() const { return size_; }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    // A copy as a plain vector, for a caller that keeps one.
    operator std::vector<std::uint8_t>() const { return {begin(), end()}; }

    friend bool operator==(const PixelPage& a, const PixelPage& b);
    friend bool operator==(const PixelPage& a, const std::vector<std::uint8_t>& b);

private:
    struct Free {
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t[], Free> bytes_;
    std::size_t size_ = 0;
};

}  // namespace lf
