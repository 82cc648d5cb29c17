// The terminal's rendering and frames kept from frame to frame: after every key of
// a run, the cells rendered from the screen's change marks alone are those of a
// rendering of every cell, and the frame made from only the changed columns is, byte
// for byte, the frame made by comparing every cell.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "interaction/program_flow.hpp"
#include "presenters/terminal/private/frame_writer.hpp"
#include "presenters/terminal/private/rendered_page.hpp"
#include "test_support.hpp"

namespace lf {
namespace {

Key key_of(char typed) {
    if (typed == '\b') return character_key(key_backspace);
    return character_key(static_cast<std::uint8_t>(typed));
}

// Types the keys one by one and compares the kept rendering with a whole one at
// every wait and pause of the run.
class ComparingPresenter : public Presenter {
public:
    ComparingPresenter(const TerminalCodes& codes, TerminalLook look, std::string keys)
        : look_(look),
          by_changes_(codes, look),
          by_every_cell_(codes, look),
          keys_(std::move(keys)) {}

    Result<> open_graphics() override { return {}; }
    InputState wait_for_keys(const Screen& screen, KeyQueue& queue, WaitingFor) override {
        compare(screen);
        if (next_ == keys_.size()) return input_closed;
        queue.push(key_of(keys_[next_++]));
        return input_open;
    }
    InputState pause(const Screen& screen, KeyQueue&, std::chrono::milliseconds) override {
        compare(screen);
        return input_open;
    }
    void finish(const Screen& screen, std::span<const std::string>) override { compare(screen); }

    int frames = 0;

private:
    void compare(const Screen& screen) {
        SCOPED_TRACE("after " + std::to_string(next_) + " keys");
        std::vector<TerminalCell> whole(static_cast<std::size_t>(page_rows * text_columns));
        render_rows(screen, look_, std::nullopt, whole);
        const ChangedColumns& changed = kept_.update(screen, look_);
        ASSERT_TRUE(std::equal(whole.begin(), whole.end(), kept_.cells().begin()));
        EXPECT_EQ(by_changes_.frame(kept_.cells(), changed, screen.input_cursor()),
                  by_every_cell_.frame(whole, screen.input_cursor()));
        ++frames;
    }

    TerminalLook look_;
    RenderedPage kept_;
    FrameWriter by_changes_;
    FrameWriter by_every_cell_;
    std::string keys_;
    std::size_t next_ = 0;
};

TEST(TerminalRenderedPage, FramesFromTheChangeMarksAreThoseOfEveryCellCompared) {
    test::ScratchFolder folder;
    BoxerSpec long_values;
    long_values.name = "Maximilian Longname-Hit";
    long_values.speed = 255;
    long_values.power = 3;
    long_values.money = 16777215;
    BoxerSpec short_values;
    short_values.name = "Bo";
    short_values.rank = 9;
    short_values.speed = 1;
    short_values.power = 254;
    test::write_bytes(folder.roster(),
                      test::join({test::make_record(long_values), test::make_record(short_values),
                                  test::make_record(long_values, 0x3C)}));
    const int terminal = ::open("/dev/null", O_RDWR);
    auto codes = load_terminal_codes("xterm-256color", terminal);
    ::close(terminal);
    ASSERT_TRUE(codes) << codes.error();
    struct Case {
        const char* what;
        std::string keys;
    };
    const Case cases[] = {
        {"browsing past the end and on", "nnnnn"},
        {"digits, Backspace and Enter in the line input", "e12\b\b9\r40\r5\b\b7\r"},
        {"a value refused and typed again", "e999\r12\r"},
        {"every field taken as it is, then the questions", "n" + std::string(16, '\r') + "yn"},
        {"ratings changed, their bars drawn anew", "e" + std::string(7, '\r') + "200\r9\r"},
        {"an edit on the last boxer, then Esc", "nne3\r\x1b\x1b"},
    };
    const TerminalLook looks[] = {{Charset::unicode, ColourDepth::sixteen},
                                  {Charset::plain, ColourDepth::eight}};
    for (const Case& c : cases) {
        for (const TerminalLook look : looks) {
            SCOPED_TRACE(c.what);
            ComparingPresenter presenter(*codes, look, c.keys);
            run_editor(presenter, folder.path());
            EXPECT_GT(presenter.frames, static_cast<int>(c.keys.size()));
        }
    }
}

}  // namespace
}  // namespace lf
