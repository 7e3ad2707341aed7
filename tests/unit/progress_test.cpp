// The progress line on the fake platform: drawn once a run has lasted about
// a second, where a person reads standard error and standard output goes
// elsewhere; redrawn in place and erased before the summary and at a stop.
// Everywhere else standard error gets exactly its usual bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "fixture.h"
#include "literals/fixed_texts.h"
#include "streams/input_window.h"
#include "streams/progress.h"

namespace {

using platform::HandleKind;

// Lines of 50 bytes: about five blocks of input read ahead.
constexpr int LONG_INPUT_LINES = 5 * static_cast<int>(WINDOW_CAPACITY) / 50;

std::string long_input() {
    std::string input;
    for (int i = 0; i < LONG_INPUT_LINES; ++i) input += "1 2 " + std::string(45, 'a') + "\n";
    return input;
}

fake::Script progress_script(HandleKind input_kind) {
    fake::Script script;
    script.input = long_input();
    script.kinds[0] = input_kind;
    script.kinds[1] = HandleKind::file;
    script.interactive[2] = true;
    script.clock_step = 400;
    return script;
}

const std::regex LINE("\rpointrec: ([0-9,]+) bytes read, ([0-9,]+) records written, ([0-9]+\\.[0-9] MB|[0-9]+ kB)/s *");

TEST(Progress, ALongRunAtATerminalShowsItsProgressAndErasesItBeforeTheSummary) {
    for (HandleKind kind : {HandleKind::file, HandleKind::other}) {
        SCOPED_TRACE(kind == HandleKind::file ? "read ahead" : "a byte at a time");
        fake::Script script = progress_script(kind);
        ASSERT_EQ(run_program(script), 0U);
        const std::string error = fake::written_to(fake::ERROR_HANDLE);
        ASSERT_EQ(error.substr(0, banner().size()), banner());
        const std::string tail = summary(LONG_INPUT_LINES);
        ASSERT_GE(error.size(), banner().size() + tail.size());
        ASSERT_EQ(error.substr(error.size() - tail.size()), tail);
        std::string middle = error.substr(banner().size(), error.size() - banner().size() - tail.size());
        // The erasure: a CR, blanks over the longest line, a CR.
        const size_t erasure = middle.rfind('\r', middle.size() - 2);
        ASSERT_NE(erasure, std::string::npos);
        const std::string erased = middle.substr(erasure);
        EXPECT_EQ(erased, "\r" + std::string(erased.size() - 2, ' ') + "\r");
        middle.erase(erasure);
        int lines = 0;
        long long last_bytes = -1;
        for (std::sregex_iterator it(middle.begin(), middle.end(), LINE), end; it != end; ++it, ++lines) {
            std::string bytes = (*it)[1];
            bytes.erase(std::remove(bytes.begin(), bytes.end(), ','), bytes.end());
            EXPECT_GT(std::stoll(bytes), last_bytes);
            last_bytes = std::stoll(bytes);
        }
        EXPECT_GE(lines, 1);
        EXPECT_EQ(std::regex_replace(middle, LINE, ""), "") << "other bytes between the lines";
        EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE).size(),
                  LONG_INPUT_LINES * record(1, 2, std::string(45, 'a')).size());
    }
}

TEST(Progress, NoLineWhereNoPersonReadsStandardErrorOrWhereTheRecordsGoToTheSameScreen) {
    const struct {
        const char* name;
        bool error_interactive;
        bool output_interactive;
        uint64_t clock_step;
    } cases[] = {
        {"standard error a file", false, false, 400},
        {"standard output a console too", true, true, 400},
        {"a run of less than a second", true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Script script = progress_script(HandleKind::file);
        script.interactive[1] = c.output_interactive;
        script.interactive[2] = c.error_interactive;
        script.clock_step = c.clock_step;
        ASSERT_EQ(run_program(script), 0U);
        EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), banner() + summary(LONG_INPUT_LINES));
    }
}

TEST(Progress, AStopErasesTheLine) {
    fake::Script script = progress_script(HandleKind::file);
    // In the fourth block of input.
    script.stop_after_input = 3 * WINDOW_CAPACITY + WINDOW_CAPACITY / 2;
    EXPECT_EQ(run_program(script), fake::STOP_STATUS);
    const std::string error = fake::written_to(fake::ERROR_HANDLE);
    ASSERT_GT(error.size(), banner().size());
    EXPECT_NE(error.find("\rpointrec: "), std::string::npos);
    EXPECT_EQ(error.back(), '\r');
    const size_t erasure = error.rfind('\r', error.size() - 2);
    EXPECT_EQ(error.substr(erasure + 1, error.size() - erasure - 2).find_first_not_of(' '), std::string::npos);
}

// A line shorter than the one before it is padded with blanks over the
// rest of that one, so that no figure of the longer line stays on screen.
TEST(Progress, AShorterLineCoversTheLongerOneBeforeIt) {
    Progress progress;
    progress_start(progress, true, 0);
    char first[PROGRESS_CAPACITY];
    char second[PROGRESS_CAPACITY];
    // 1,000,000,000 bytes in one second, then barely more in a hundred, then
    // in a thousand: below a megabyte a second, the rate in kilobytes.
    const int32_t first_length = progress_line(progress, first, 1000000000, 12345678, 1000);
    const int32_t second_length = progress_line(progress, second, 1000000001, 12345678, 100000);
    const std::string longer(first, static_cast<size_t>(first_length));
    std::string shorter(second, static_cast<size_t>(second_length));
    EXPECT_EQ(longer, "\rpointrec: 1,000,000,000 bytes read, 12,345,678 records written, 1000.0 MB/s");
    EXPECT_EQ(shorter.size(), longer.size());
    const size_t drawn = shorter.find_last_not_of(' ') + 1;
    EXPECT_EQ(shorter.substr(0, drawn), "\rpointrec: 1,000,000,001 bytes read, 12,345,678 records written, 10.0 MB/s");
    char slow[PROGRESS_CAPACITY];
    const int32_t slow_length = progress_line(progress, slow, 1000000002, 12345678, 2000000);
    const std::string slow_line(slow, static_cast<size_t>(slow_length));
    EXPECT_EQ(slow_line.substr(0, slow_line.find_last_not_of(' ') + 1),
              "\rpointrec: 1,000,000,002 bytes read, 12,345,678 records written, 500 kB/s");
    char erasure[PROGRESS_CAPACITY];
    EXPECT_EQ(std::string(erasure, static_cast<size_t>(progress_erasure(progress, erasure))),
              "\r" + std::string(slow_line.find_last_not_of(' '), ' ') + "\r");
    EXPECT_EQ(progress_erasure(progress, erasure), 0);
}

}  // namespace
