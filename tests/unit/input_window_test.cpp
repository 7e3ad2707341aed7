// The read-ahead window on its own, on the fake platform: given a state, a
// refill or a give-back answers with what happened, and the pipe keeps
// exactly the bytes the window was told to keep.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/fake.h"
#include "streams/input_window.h"

namespace {

using platform::HandleKind;

std::string window_text(const InputWindow& window) { return std::string(window.bytes, window.end); }

// A pipe window that has handed out everything it holds, as a line reader
// that has reached its end leaves it.
std::unique_ptr<InputWindow> drained_pipe_window(const fake::Script& script) {
    fake::reset(script);
    auto window = std::make_unique<InputWindow>();
    window_start(*window, fake::INPUT_HANDLE, InputMode::pipe);
    EXPECT_EQ(window_refill(*window, 0).status, InputStatus::bytes);
    window->next = window->end;
    return window;
}

fake::Script pipe_script(const std::string& input, uint32_t chunk) {
    fake::Script script;
    script.input = input;
    script.kinds[0] = HandleKind::pipe;
    script.pipe_chunk = chunk;
    return script;
}

// The window has handed out "abc\ndef" and the line "def" is begun.
TEST(InputWindow, ABegunLineStaysInThePipeUnlessThePipeShowsNothingBehindIt) {
    fake::Script more_shown = pipe_script("abc\ndefg\nhi", 0);
    more_shown.peek_most = 7;
    const fake::Script nothing_behind = pipe_script("abc\ndefg\nhi", 7);
    const struct {
        const char* name;
        fake::Script script;
        uint64_t keep_from;
        InputStatus status;
        uint64_t base;  // the window after the refill
        uint32_t next;
        std::string window;
        std::string left;  // in the pipe
        size_t waits;
    } cases[] = {
        // The line's bytes were never consumed: the window starts over at them.
        {"more behind the begun line", more_shown, 4, InputStatus::bytes, 4, 3, "defg\nhi", "defg\nhi", 0},
        // Nothing behind it: no wait while its bytes are kept; the owner decides.
        {"nothing behind the begun line", nothing_behind, 4, InputStatus::only_kept, 4, 3, "def", "defg\nhi", 0},
        // Nothing kept: the begun bytes are given up, and then the wait consumes nothing.
        {"nothing kept", nothing_behind, 7, InputStatus::bytes, 7, 0, "g\nhi", "g\nhi", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = drained_pipe_window(c.script);
        ASSERT_EQ(window_text(*window), "abc\ndef");
        EXPECT_EQ(window_refill(*window, c.keep_from).status, c.status);
        EXPECT_EQ(window->base, c.base);
        EXPECT_EQ(window->next, c.next);
        EXPECT_EQ(window_text(*window), c.window);
        EXPECT_EQ(fake::input_left(), c.left);
        EXPECT_EQ(fake::calls_of(fake::CallKind::wait).size(), c.waits);
    }
}

TEST(InputWindow, APeekThatShowsNoMoreThanTheKeptBytesLeavesThemToTheOwner) {
    // More waits than a peek can show past the begun line: waiting would never end.
    fake::Script script = pipe_script("abc\ndefg\nhi", 7);
    script.peek_most = 3;
    auto window = drained_pipe_window(script);
    ASSERT_EQ(window_text(*window), "abc");
    ASSERT_EQ(window_refill(*window, 0).status, InputStatus::only_kept);
    ASSERT_EQ(window_refill(*window, 3).status, InputStatus::bytes);
    EXPECT_EQ(window->base, 3U);
    EXPECT_EQ(window_text(*window), "\nde");
    EXPECT_TRUE(fake::calls_of(fake::CallKind::wait).empty());
}

TEST(InputWindow, AnAnswerForEveryWayAWaitEnds) {
    struct Case {
        const char* name;
        fake::Script script;
        InputStatus status;
        std::string window;  // what the window then holds
        std::string left;    // in the pipe
    };
    fake::Script gone = pipe_script("abc\nde", 0);
    fake::Script cannot_wait = pipe_script("abc\ndef\n", 6);
    cannot_wait.pipe_wait_refused = true;
    fake::Script stopped = pipe_script("abc\ndef\n", 6);
    stopped.stop_at_wait = 0;
    const Case cases[] = {
        {"writer gone", gone, InputStatus::end, "", ""},
        // No wait without consuming: one more byte is read, as a one-byte read would.
        {"cannot wait", cannot_wait, InputStatus::bytes, "f", "\n"},
        // A stop during the wait: a failure the owner decides on, nothing more taken.
        {"stopped", stopped, InputStatus::failed, "", "f\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = drained_pipe_window(c.script);
        // The begun line "de" given up: nothing is kept while the pipe is waited on.
        InputResult result = window_refill(*window, 6);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(window->mode, InputMode::pipe);
        EXPECT_EQ(window_text(*window).substr(window->next), c.window);
        EXPECT_EQ(fake::input_left(), c.left);
    }
}

TEST(InputWindow, LeavingAtAPositionMovesAFileBackAndConsumesAPipe) {
    const std::string input = "abc\ndef\nghi\n";
    for (HandleKind kind : {HandleKind::file, HandleKind::pipe}) {
        SCOPED_TRACE(kind == HandleKind::file ? "file" : "pipe");
        fake::Script script;
        script.input = input;
        script.kinds[0] = kind;
        fake::reset(script);
        auto window = std::make_unique<InputWindow>();
        window_start(*window, fake::INPUT_HANDLE, kind == HandleKind::file ? InputMode::file : InputMode::pipe);
        ASSERT_EQ(window_refill(*window, 0).status, InputStatus::bytes);
        window->next = 8;
        EXPECT_EQ(window_offset_to(*window, 4), kind == HandleKind::file ? -8 : 4);
        EXPECT_EQ(window_leave_at(*window, 8).status, InputStatus::bytes);
        EXPECT_EQ(fake::input_left(), "ghi\n");
    }
}

}  // namespace
