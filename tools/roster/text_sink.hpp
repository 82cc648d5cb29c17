#pragma once
// Where the roster tool's text goes: standard output and error on the desktop, a
// file descriptor for an export, files of the in-memory file system in the page.
// It is no std::ostream, so that the page's module carries no iostreams: their
// locales alone would be most of its size.

#include <charconv>
#include <concepts>
#include <string_view>

namespace lf {

class TextSink {
public:
    // Nothing more is written once a write has failed.
    virtual void write(std::string_view text) = 0;
    virtual void flush() = 0;
    // False once a write or a flush failed.
    virtual bool good() const = 0;

protected:
    TextSink() = default;
    ~TextSink() = default;
    TextSink(const TextSink&) = default;
    TextSink& operator=(const TextSink&) = default;
};

inline TextSink& operator<<(TextSink& sink, std::string_view text) {
    sink.write(text);
    return sink;
}

inline TextSink& operator<<(TextSink& sink, char c) {
    sink.write(std::string_view(&c, 1));
    return sink;
}

template <std::integral Number>
requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) TextSink& operator<<(
    TextSink& sink, Number number) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    sink.write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    return sink;
}

// Writes to a file descriptor as they come, unbuffered: the rows come in large
// pieces. A failed write leaves its errno for the message.
class DescriptorSink final : public TextSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    void write(std::string_view text) override;
    void flush() override {}
    bool good() const override { return good_; }

private:
    int fd_;
    bool good_ = true;
};

}  // namespace lf
