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

TEST(InputWindow, ABegunLineStaysInThePipeUnlessItFillsIt) {
    fake::Script full = pipe_script("abcdefg\n", 0);
    full.pipe_capacity = 3;
    const struct {
        const char* name;
        fake::Script script;
        std::string drained;  // the window before the refill
        uint64_t keep_from;
        uint64_t base;  // the window after it
        uint32_t next;
        std::string window;
        std::string left;  // in the pipe
    } cases[] = {
        // "def" is begun when the first chunk is used up; the writer then
        // sends the rest. The line's bytes were never consumed: the window
        // starts over at them.
        {"the writer goes on",
         pipe_script("abc\ndef"
                     "g\nhi",
                     7),
         "abc\ndef", 4, 4, 3, "defg\nhi", "defg\nhi"},
        // A pipe of three bytes, full of the begun line: its writer can only go on once they are taken.
        {"the begun line fills the pipe", full, "abc", 0, 3, 0, "def", "defg\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = drained_pipe_window(c.script);
        ASSERT_EQ(window_text(*window), c.drained);
        EXPECT_EQ(window_refill(*window, c.keep_from).status, InputStatus::bytes);
        EXPECT_EQ(window->base, c.base);
        EXPECT_EQ(window->next, c.next);
        EXPECT_EQ(window_text(*window), c.window);
        EXPECT_EQ(fake::input_left(), c.left);
    }
}

TEST(InputWindow, OnceABegunLineFilledThePipeLaterOnesAreTakenToo) {
    // A writer whose pieces fill the pipe within one line: peeking later
    // begun lines again and again would cost more than reading a byte at a time.
    fake::Script script = pipe_script("abcd\ne", 0);
    script.pipe_capacity = 3;
    auto window = drained_pipe_window(script);
    ASSERT_EQ(window_refill(*window, 0).status, InputStatus::bytes);
    ASSERT_EQ(window_text(*window), "d\ne");
    window->next = window->end;
    // "e" is begun, and the pipe has room; it is taken all the same.
    EXPECT_EQ(window_refill(*window, 5).status, InputStatus::end);
    EXPECT_EQ(fake::input_left(), "");
}

TEST(InputWindow, APeekThatCannotShowWhatCameTakesTheKeptBytes) {
    // More waits than a peek can show past the begun line: waiting again would never end.
    fake::Script script = pipe_script(
        "abc\ndef"
        "g\nhi",
        7);
    script.peek_most = 3;
    auto window = drained_pipe_window(script);
    ASSERT_EQ(window_text(*window), "abc");
    window->next = window->end;
    ASSERT_EQ(window_refill(*window, 0).status, InputStatus::bytes);
    EXPECT_EQ(window->base, 3U);
    EXPECT_EQ(window_text(*window), "\nde");
}

TEST(InputWindow, AnAnswerForEveryWayAWaitEnds) {
    struct Case {
        const char* name;
        fake::Script script;
        InputStatus status;
        InputMode mode;
        std::string window;  // what the window then holds
        std::string left;    // in the pipe
    };
    fake::Script gone = pipe_script("abc\nde", 0);
    fake::Script cannot_wait = pipe_script(
        "abc\nde"
        "f\n",
        6);
    cannot_wait.pipe_wait_refused = true;
    fake::Script stopped = pipe_script(
        "abc\nde"
        "f\n",
        6);
    stopped.stop_at_wait = 0;
    const Case cases[] = {
        // The writer has gone: the begun line ends with the input, still in the pipe.
        {"writer gone", gone, InputStatus::end, InputMode::pipe, "de", "de"},
        // No wait without consuming: the begun bytes are taken and one more is read.
        {"cannot wait", cannot_wait, InputStatus::bytes, InputMode::pipe, "f", "\n"},
        // A stop during the wait: a failure the owner decides on, nothing taken.
        {"stopped", stopped, InputStatus::failed, InputMode::pipe, "de",
         "de"
         "f\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = drained_pipe_window(c.script);
        InputResult result = window_refill(*window, 4);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(window->mode, c.mode);
        EXPECT_EQ(window_text(*window), c.window);
        EXPECT_EQ(fake::input_left(), c.left);
    }
}

TEST(InputWindow, ABegunLineOfMoreThanHalfTheWindowIsTaken) {
    const std::string begun = "1 2 " + std::string(WINDOW_CAPACITY / 2 + 10, '\r');
    auto window = drained_pipe_window(pipe_script("1 2 x\n" + begun + "y\n", static_cast<uint32_t>(6 + begun.size())));
    InputResult result = window_refill(*window, 6);
    EXPECT_EQ(result.status, InputStatus::bytes);
    EXPECT_EQ(window->base, 6 + begun.size());
    EXPECT_EQ(fake::input_left(), "y\n");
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
        // Never behind what was handed out.
        EXPECT_EQ(window_offset_to(*window, 4), kind == HandleKind::file ? -8 : 4);
        EXPECT_EQ(window_leave_at(*window, 20).status, InputStatus::bytes);
        EXPECT_EQ(fake::input_left(), "ghi\n");
    }
}

}  // namespace
