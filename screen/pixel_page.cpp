/*
 * Owns the page's bytes: one helper obtains them from calloc, the deleter hands them back to free,
 * and copies are deep.
 */
#include "screen/pixel_page.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace lf {
namespace {

// calloc, unlike a vector's value-initialisation, leaves fresh pages unwritten.
std::uint8_t* zeroed_bytes(std::size_t size) {
    // calloc may return null for size 0, so one byte is requested and null can only mean failure.
    void* bytes = std::calloc(size == 0 ? 1 : size, 1);
    if (bytes == nullptr) throw std::bad_alloc();
    return static_cast<std::uint8_t*>(bytes);
}

}  // namespace

void PixelPage::Free::operator()(std::uint8_t* bytes) const {
    std::free(bytes);
}

PixelPage::PixelPage(std::size_t size) : bytes_(zeroed_bytes(size)), size_(size) {}

PixelPage::PixelPage(const PixelPage& other) : PixelPage(other.size_) {
    // A moved-from source has size 0 and a null pointer, which memcpy must not get.
    if (size_ > 0) std::memcpy(bytes_.get(), other.bytes_.get(), size_);
}

PixelPage& PixelPage::operator=(const PixelPage& other) {
    // The copy is complete before the move assignment, so bad_alloc leaves this page unchanged.
    if (this != &other) *this = PixelPage(other);
    return *this;
}

bool operator==(const PixelPage& a, const PixelPage& b) {
    return a.size_ == b.size_ && std::memcmp(a.data(), b.data(), a.size_) == 0;
}

bool operator==(const PixelPage& a, const std::vector<std::uint8_t>& b) {
    return a.size_ == b.size() && (b.empty() || std::memcmp(a.data(), b.data(), b.size()) == 0);
}

}  // namespace lf
