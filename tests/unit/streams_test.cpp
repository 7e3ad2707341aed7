// Standard streams: start-up, the name registry, line reading and text writing.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "literals/descramble.h"
#include "literals/fixed_texts.h"

namespace {

// These tests drive the stream functions against a scripted fake platform: reset_process starts
// each run afresh, the code under test fills stream_state and stream_name_slots or issues calls,
// and the assertions read those globals and the recorded calls back. Because that state is global,
// each run needs its own reset first, and a script only counts if it is complete when handed to
// reset_process.
TEST(StartUp, TakesTheHandlesNamesThemAndAdjustsTheConsoleMode) {
    fake::Script script;
    script.console_input = true;
    script.console_mode = 0x1F7;  // mouse input on, window input off
    reset_process(script);
    open_standard_streams();
    enable_processed_input();
    EXPECT_EQ(stream_state.input, fake::INPUT_HANDLE);
    EXPECT_EQ(stream_state.output, fake::OUTPUT_HANDLE);
    EXPECT_EQ(stream_state.error, fake::ERROR_HANDLE);
    // Slots are claimed from the top index down, so the slot number shows the order of
    // registration: input, output, error.
    EXPECT_EQ(stream_name_slots[99].handle, fake::INPUT_HANDLE);
    EXPECT_EQ(stream_name_slots[98].handle, fake::OUTPUT_HANDLE);
    EXPECT_EQ(stream_name_slots[97].handle, fake::ERROR_HANDLE);
    EXPECT_STREQ(stream_name_slots[99].name, descramble_literal(STDIN_DISPLAY_NAME).text());
    // Two separate read-modify-writes: mouse off and window on, then processed on.
    auto sets = fake::calls_of(fake::CallKind::set_console_mode);
    ASSERT_EQ(sets.size(), 2U);
    // 0x1F7 without 0x10 is 0x1E7, and with 0x8 it is 0x1EF. Bit 0x1 was already set, so the
    // second write below carries 0x1EF again: the mode is written even when nothing changes.
    EXPECT_EQ(sets[0].count, (0x1F7U & ~0x10U) | 0x8U);
    EXPECT_EQ(sets[1].count, (0x1F7U & ~0x10U) | 0x8U | 0x1U);
    EXPECT_EQ(fake::calls_of(fake::CallKind::get_console_mode).size(), 2U);
}

TEST(StartUp, WritesNoModeWhenTheInputIsNoConsole) {
    reset_process();
    open_standard_streams();
    enable_processed_input();
    // Both calls still ask for the mode; it is the failed query that keeps each from writing one.
    EXPECT_EQ(fake::calls_of(fake::CallKind::get_console_mode).size(), 2U);
    EXPECT_TRUE(fake::calls_of(fake::CallKind::set_console_mode).empty());
}

TEST(StartUp, AMissingHandleStaysNullAndClaimsNoSlot) {
    fake::Script script;
    script.handles[0] = nullptr;
    reset_process(script);
    open_standard_streams();
    EXPECT_EQ(stream_state.input, nullptr);
    // The null registration left slot 99 free, so standard output took it.
    EXPECT_EQ(stream_name_slots[99].handle, fake::OUTPUT_HANDLE);
    EXPECT_EQ(stream_name_slots[98].handle, fake::ERROR_HANDLE);
}

// Registering a handle again takes a new slot instead of overwriting the old one. Two slots for
// handle 1, one for handle 2 and 97 fillers make 100, so handle 100 finds no room.
TEST(Registry, LatestRegistrationWinsAndAFullRegistryDropsNames) {
    reset_process();
    auto handle = [](int i) { return reinterpret_cast<platform::Handle>(0x9000 + i); };
    char name[NAME_CHARS + 1];
    lookup_stream_name(handle(1), name);
    EXPECT_STREQ(name, "");
    register_stream_name(handle(1), "first");
    register_stream_name(handle(1), "second");
    lookup_stream_name(handle(1), name);
    EXPECT_STREQ(name, "second");
    std::string long_name(300, 'n');
    register_stream_name(handle(2), long_name.c_str());
    lookup_stream_name(handle(2), name);
    EXPECT_EQ(std::string(name), long_name.substr(0, NAME_CHARS));
    for (int i = 3; i < 100; ++i) register_stream_name(handle(i), "filler");
    register_stream_name(handle(100), "one too many");
    lookup_stream_name(handle(100), name);
    EXPECT_STREQ(name, "");
    register_stream_name(handle(1), "third");  // dropped too: the earlier name stays
    lookup_stream_name(handle(1), name);
    EXPECT_STREQ(name, "second");
}

TEST(Registry, SharedOutputAndErrorHandleIsNamedAsStandardError) {
    fake::Script script;
    // Entries 0, 1 and 2 of handles are input, output and error. Error is registered last, so its
    // name wins for the shared handle.
    script.handles[2] = fake::OUTPUT_HANDLE;
    reset_process(script);
    open_standard_streams();
    char name[NAME_CHARS + 1];
    lookup_stream_name(fake::OUTPUT_HANDLE, name);
    EXPECT_STREQ(name, descramble_literal(STDERR_DISPLAY_NAME).text());
}

struct LineCase {
    std::string input;
    // Counts the terminator too: 1024 allows lines of at most 1023 characters.
    int32_t capacity;
    std::vector<std::string> lines;  // then -1
};

TEST(ReadLine, SplitsDropsCarriageReturnsAndCutsLongLines) {
    const std::string line1023(1023, 'x');
    // A full buffer ends a line before its LF is read, so the next call meets that LF and returns
    // an empty line. With capacity 4, "abcdef\n" gives "abc", "def" and "". Carriage returns alone
    // store nothing, so the end of input after them yields no line.
    const LineCase cases[] = {
        {"abc\r\n", 1024, {"abc"}},
        {"a\rb\n", 1024, {"ab"}},
        {"\n", 1024, {""}},
        {"", 1024, {}},
        {"\r\r\r", 1024, {}},
        {"ab\ncd", 1024, {"ab", "cd"}},
        {line1023 + "\n", 1024, {line1023, ""}},
        {line1023 + "yz\n", 1024, {line1023, "yz"}},
        {std::string("a\0b\n", 4), 1024, {std::string("a\0b", 3)}},
        {"abcdef\n", 4, {"abc", "def", ""}},
    };
    for (const LineCase& c : cases) {
        fake::Script script;
        script.input = c.input;
        reset_process(script);
        std::vector<std::string> lines;
        char buffer[1100];
        for (;;) {
            int32_t length = read_line(fake::INPUT_HANDLE, buffer, c.capacity);
            // Only a negative result means the end; 0 is an empty line and the loop must go on.
            if (length < 0) break;
            ASSERT_EQ(buffer[length], '\0');
            // Built from the length, not the terminator, so a zero byte inside a line survives the
            // comparison.
            lines.emplace_back(buffer, length);
        }
        EXPECT_EQ(lines, c.lines) << "input of " << c.input.size() << " bytes";
        // One byte per read: nothing past a line's LF is ever taken.
        for (const fake::Call& read : fake::calls_of(fake::CallKind::read)) EXPECT_EQ(read.count, 1U);
    }
}

TEST(ReadLine, EndOfInputLeavesTheBufferAloneAndCapacityOneReadsNothing) {
    fake::Script script;
    script.input = "\r";
    reset_process(script);
    char buffer[8] = "keep";
    EXPECT_EQ(read_line(fake::INPUT_HANDLE, buffer, 8), -1);
    EXPECT_STREQ(buffer, "keep");
    // Room for the terminator only: the result is 0 without a read, so a loop waiting for -1 would
    // never finish at this capacity.
    EXPECT_EQ(read_line(fake::INPUT_HANDLE, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(read_line(fake::INPUT_HANDLE, buffer, 0), 0);
    EXPECT_EQ(fake::calls_of(fake::CallKind::read).size(), 2U);  // the CR, then the end
}

// Chunks are cut at 16384 source characters, before each LF grows to CR LF. So 16384 line breaks
// leave as one write of 32768 bytes, and a break in the last place of a chunk still goes out
// whole. A CR already in the text is kept, which turns CR LF into CR CR LF.
TEST(WriteText, TranslatesLineBreaksChunkByChunk) {
    const struct {
        std::string text;
        std::vector<std::string> writes;
    } cases[] = {
        {"a\nb", {"a\r\nb"}},
        {"a\r\nb", {"a\r\r\nb"}},
        {"", {}},
        {std::string(16385, 'q'), {std::string(16384, 'q'), "q"}},
        {std::string(16384, '\n'), {crlf(std::string(16384, '\n'))}},
        {std::string(16383, 'q') + "\n\n", {std::string(16383, 'q') + "\r\n", "\r\n"}},
    };
    for (const auto& c : cases) {
        reset_process();
        EXPECT_EQ(write_text(fake::ERROR_HANDLE, c.text.c_str()), 0);
        std::vector<std::string> writes;
        for (const fake::Call& call : fake::calls_of(fake::CallKind::write)) writes.push_back(call.bytes);
        EXPECT_EQ(writes, c.writes) << c.text.size() << " characters";
    }
}

TEST(WriteText, TakesCodesAndFixedTexts) {
    reset_process();
    EXPECT_EQ(write_text(fake::ERROR_HANDLE, TextArg::code('\n')), 0);
    EXPECT_EQ(write_text(fake::ERROR_HANDLE, TextArg::code(0)), 0);
    EXPECT_EQ(write_text(fake::ERROR_HANDLE, STDOUT_DISPLAY_NAME), 0);
    EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE),
              "\r\n" + std::string(descramble_literal(STDOUT_DISPLAY_NAME).text()));
    // Three calls but two writes: code 0 counts as empty text and reaches no write.
    EXPECT_EQ(fake::calls_of(fake::CallKind::write).size(), 2U);
}

TEST(WriteText, ReportsAShortChunkButWritesTheRest) {
    // The chunking alone, through a write whose first chunk falls short.
    std::vector<int32_t> chunks;
    auto short_first = [&chunks](const void*, int32_t count) {
        chunks.push_back(count);
        // The count was just stored, so a size of 1 marks the first call; 3 of 16384 is the short
        // result.
        return chunks.size() == 1 ? 3 : count;
    };
    // The result stays 1 although the second chunk succeeds: a later full write does not clear an
    // earlier shortfall.
    EXPECT_EQ(write_translated(std::string(16385, 'q').c_str(), short_first), 1);
    EXPECT_EQ(chunks, (std::vector<int32_t>{16384, 1}));
    reset_process();
    EXPECT_EQ(write_text(nullptr, "x"), 1);
}

}  // namespace
