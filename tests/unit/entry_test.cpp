// The process entry on the fake platform: a lone --help or --version is
// answered without the banner and without reading, standard output that is
// a terminal obeying its bytes is refused, every other command line is
// ignored, and the end of input is final. And the Windows command line as
// the Windows program splits it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "literals/fixed_texts.h"
#include "platform/command_line.h"

namespace {

using platform::HandleKind;

TEST(Entry, ALoneQuestionIsAnsweredAndEveryOtherCommandLineIgnored) {
    const std::string record_x = record(100000, 200000, "x");
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool output_obeys_bytes;
        uint32_t status;
        std::string output;
        std::string error;
        bool reads;
    } cases[] = {
        {"--help", {"--help"}, false, 0, crlf(plain(USAGE_TEXT)), "", false},
        {"--version", {"--version"}, false, 0, crlf(plain(VERSION_TEXT)), "", false},
        // Asked for, the answer goes to a terminal too.
        {"--help at a terminal", {"--help"}, true, 0, crlf(plain(USAGE_TEXT)), "", false},
        {"no argument", {}, false, 0, record_x, banner() + summary(1), true},
        {"a question and more", {"--help", "x"}, false, 0, record_x, banner() + summary(1), true},
        {"a question's prefix", {"--hel"}, false, 0, record_x, banner() + summary(1), true},
        {"a longer word", {"--helpful"}, false, 0, record_x, banner() + summary(1), true},
        {"another case", {"--HELP"}, false, 0, record_x, banner() + summary(1), true},
        {"a file name", {"data.txt"}, false, 0, record_x, banner() + summary(1), true},
        {"a terminal for records", {}, true, 1, "", crlf(plain(TERMINAL_OUTPUT_TEXT)), false},
        {"a file name and a terminal", {"data.txt"}, true, 1, "", crlf(plain(TERMINAL_OUTPUT_TEXT)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Script script;
        script.input = "1 2 x\n";
        script.arguments = c.arguments;
        script.output_obeys_bytes = c.output_obeys_bytes;
        EXPECT_EQ(run_program(script), c.status);
        EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE), c.output);
        EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), c.error);
        EXPECT_EQ(fake::calls_of(fake::CallKind::read).empty(), !c.reads);
        EXPECT_EQ(fake::input_left(), c.reads ? "" : script.input);
    }
}

// Once a read finds the end, none is tried again: at a terminal, a last line
// without Enter ends with two end-of-file keys, not three.
TEST(Entry, TheEndOfInputIsFinal) {
    for (HandleKind kind : {HandleKind::other, HandleKind::file, HandleKind::pipe}) {
        SCOPED_TRACE(static_cast<int>(kind));
        fake::Script script;
        script.input = "1 2 x";
        script.kinds[0] = kind;
        EXPECT_EQ(run_program(script), 0U);
        EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE).size(), record(100000, 200000, "x").size());
        const auto reads = fake::calls_of(fake::CallKind::read);
        const auto peeks = fake::calls_of(fake::CallKind::peek);
        // A byte per read: five bytes and one read that finds the end.
        if (kind == HandleKind::other) EXPECT_EQ(reads.size(), 6U);
        // A file: one block and one read that finds the end; a pipe: the line
        // peeked, peeked again behind its begun bytes, and one wait that finds the writer gone.
        if (kind == HandleKind::file) EXPECT_EQ(reads.size(), 2U);
        if (kind == HandleKind::pipe) EXPECT_EQ(peeks.size(), 3U);
        if (kind == HandleKind::pipe) EXPECT_EQ(fake::calls_of(fake::CallKind::wait).size(), 1U);
    }
}

TEST(CommandLine, AWindowsCommandLineSplitsAsTheRuntimeSplitsIt) {
    const struct {
        const char* line;
        uint32_t count;
        const char* first;
    } cases[] = {
        {"pointrec", 0, ""},
        {"pointrec   ", 0, ""},
        {"pointrec --help", 1, "--help"},
        {"pointrec\t--help\t", 1, "--help"},
        {"\"C:\\Program Files\\pointrec.exe\" --version", 1, "--version"},
        // The name ends at its closing quote, whatever follows.
        {"\"C:\\a b\\pointrec.exe\"--help", 1, "--help"},
        {"pointrec --help x", 2, "--help"},
        {"pointrec \"--help\"", 1, "--help"},
        {"pointrec --he\"lp\"", 1, "--help"},
        {"pointrec \"a b\" c", 2, "a b"},
        {"pointrec \"\"", 1, ""},
        {"pointrec a\\\\\\\"b", 1, "a\\\"b"},
        {"pointrec a\\\\\"b c\"", 1, "a\\b c"},
        {"pointrec a\\b", 1, "a\\b"},
        {"pointrec a\\\\", 1, "a\\\\"},
        {"pointrec \\\"x", 1, "\"x"},
        // Longer than the room: counted, not copied.
        {"pointrec --version-and-more-than-sixteen", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        char first[16] = "unchanged";
        EXPECT_EQ(platform::split_command_line(c.line, first, sizeof first), c.count);
        EXPECT_STREQ(first, c.first);
    }
}

}  // namespace
