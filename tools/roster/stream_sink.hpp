#pragma once
// The roster tool's text onto a standard stream, for the desktop's programs.

#include <ostream>

#include "tools/roster/text_sink.hpp"

namespace lf {

class StreamSink final : public TextSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void write(std::string_view text) override {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    void flush() override { out_.flush(); }
    bool good() const override { return static_cast<bool>(out_); }

private:
    std::ostream& out_;
};

}  // namespace lf
