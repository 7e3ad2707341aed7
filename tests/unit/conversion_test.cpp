// The whole run through the fake platform: records, skipped lines, banner,
// summary, missing streams and the fatal reports.
#include <gtest/gtest.h>

#include <string>

#include "app/conversion.h"
#include "app/point_record.h"
#include "fixture.h"
#include "literals/descramble.h"
#include "literals/fixed_texts.h"

namespace {

using platform::HandleKind;

// Scripted inputs go through the whole program, or straight into one of its writers, and the calls
// recorded by the fake platform are compared with expected bytes and texts. A test fills a
// fake::Script with input, handles and failure points; run_program resets the process with it,
// runs to the exit and returns the status. The recorded calls are read afterwards, so they must be
// checked before the next reset. Tests that skip run_program have to reset the process and set up
// the streams themselves.
struct LineCase {
    std::string line;
    std::string record;  // empty when the line is skipped
};

// The bytes are spelled out here instead of coming from record(), so that helper and program
// cannot share a mistake about the layout.
TEST(Conversion, WorkedExamplesByteForByte) {
    fake::Script script;
    script.input = "12.5,-3.25,Gate7\n-0.001 2 \"Main gate\"\n0 1 \"\"\n";
    EXPECT_EQ(run_program(script), 0U);
    // A record is a type byte, a 32-bit length, two 32-bit coordinates and the label with its NUL,
    // low bytes first. The length counts the whole record: "Gate7" gives 1 + 4 + 4 + 4 + 6 = 19,
    // or 0x13. Coordinates are scaled by 100000, so 12.5 becomes 1250000, stored as d0 12 13 00.
    EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE),
              bytes({0x02, 0x13, 0x00, 0x00, 0x00, 0xd0, 0x12, 0x13, 0x00, 0x78, 0x0a, 0xfb, 0xff, 0x47,
                     0x61, 0x74, 0x65, 0x37, 0x00, 0x02, 0x17, 0x00, 0x00, 0x00, 0x9c, 0xff, 0xff, 0xff,
                     0x40, 0x0d, 0x03, 0x00, 0x4d, 0x61, 0x69, 0x6e, 0x20, 0x67, 0x61, 0x74, 0x65, 0x00,
                     0x02, 0x0e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xa0, 0x86, 0x01, 0x00, 0x00}));
    EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), banner() + summary(3));
    // Five writes per record, in field order.
    auto writes = fake::calls_of(fake::CallKind::write);
    // Writes 0 and 1 are the banner's two texts, so the first record starts at index 2. The
    // assertion stops the test before an index could run past the list.
    ASSERT_GE(writes.size(), 7U);
    EXPECT_EQ(writes[2].count, 1U);
    EXPECT_EQ(writes[3].count, 4U);
    EXPECT_EQ(writes[4].count, 4U);
    EXPECT_EQ(writes[5].count, 4U);
    // Five letters of "Gate7" and the terminating NUL.
    EXPECT_EQ(writes[6].count, 6U);
}

// One character behind a number is taken as the separator, whatever it is: in "12.5-3.25 x" the
// minus is used up and the second coordinate is positive. In the same way a quote directly behind
// the second number is used up, so the label "ab c" ends at its blank. Rounding goes away from
// zero at the half, so 0.000005 gives 1, while 21474.836475 scales to 2147483647.5, rounds past
// INT32_MAX and drops the line.
TEST(Conversion, LineRules) {
    const LineCase cases[] = {
        {"12.5-3.25 x", record(1250000, 325000, "x")},
        {"12.5 -3.25 x", record(1250000, -325000, "x")},
        {"1,  2,  lbl", record(100000, 200000, "lbl")},
        {"1,,2,x", ""},
        {"1", ""},
        {"1 2", ""},
        {"1 2   ", ""},
        {"1 2 abc def", record(100000, 200000, "abc")},
        {"1 2\"ab c\"", record(100000, 200000, "ab")},
        {"1 2 \"ab c", record(100000, 200000, "ab c")},
        {"1x2y\xe9t\xe9", record(100000, 200000, "\xe9t\xe9")},
        {"1 2 \x85", record(100000, 200000, "\x85")},
        {"1 2 \"\x85 x\"", record(100000, 200000, "\x85 x")},
        {"x 1 2", ""},
        {"+1 2 x", ""},
        {"1 +2 x", ""},
        {"21474.836475 0 big", ""},
        {"-21474.83648 21474.83647 edge", record(INT32_MIN, INT32_MAX, "edge")},
        {"0.000005 -0.000005 r", record(1, -1, "r")},
        {"1 2 a\"b", record(100000, 200000, "a\"b")},
        {"  7\t8\tt", record(700000, 800000, "t")},
        {"", ""},
    };
    // A skipped line is no failure: the status stays 0 and standard error shows nothing but banner
    // and summary. An empty expected record can stand for "skipped" because even a record with an
    // empty label has 14 bytes.
    for (const LineCase& c : cases) {
        fake::Script script;
        script.input = c.line + "\n";
        EXPECT_EQ(run_program(script), 0U) << c.line;
        EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE), c.record) << c.line;
        EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), banner() + summary(c.record.empty() ? 0 : 1)) << c.line;
    }
}

TEST(Conversion, CarriageReturnsNulsAndLongLines) {
    fake::Script script;
    // Four characters of coordinates and blanks plus 1019 letters make 1023, the longest piece
    // that is taken as one line.
    std::string long_line = "1 2 " + std::string(1019, 'L');  // 1023 characters
    // The explicit length 8 keeps the NUL inside the string; without it the literal would end at
    // "b". That NUL ends the label, so "c" is lost, and the CR of the first line does not reach
    // its label.
    script.input = "1 2 a\r\n" + std::string("3 4 b\0c\n", 8) + long_line + "\n" + long_line + "M 5 6 N\n";
    EXPECT_EQ(run_program(script), 0U);
    // Both long lines give the same record, because the second is cut right before its "M".
    std::string expected = record(100000, 200000, "a") + record(300000, 400000, "b") +
                           record(100000, 200000, std::string(1019, 'L')) +
                           record(100000, 200000, std::string(1019, 'L'));
    // The piece behind the second long line begins with "M": it does not parse.
    EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE), expected);
    EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), banner() + summary(4));
}

// A record staged whole copies its label a block at a time, reading on past
// the label only where the line's bytes may be read that far: a line read a
// byte at a time, or taken around a CR, lies in a buffer of its own length.
TEST(Conversion, AShortLabelAtTheEndOfAFullLineBufferIsCopiedWithoutReadingPastIt) {
    const std::string line = "1 2 " + std::string(1016, ' ') + "abc";  // 1023 characters
    const struct {
        const char* name;
        HandleKind input;
        std::string text;
    } cases[] = {
        {"read a byte at a time", HandleKind::other, line + "\n"},
        {"read ahead, the line taken around a CR", HandleKind::file, "1\r 2 " + std::string(1015, ' ') + "abc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Script script;
        script.input = c.text;
        script.kinds[0] = c.input;
        script.kinds[1] = HandleKind::file;
        EXPECT_EQ(run_program(script), 0U);
        EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE), record(100000, 200000, "abc"));
    }
}

// A line handed over whole is cut as standard input cuts it: only its first
// LINE_CAPACITY - 1 characters make the record, whatever field they end in.
TEST(Conversion, ALongLineHandedOverIsConvertedAsItsFirstPiece) {
    const std::string piece_labels = std::string(1019, 'L');
    const LineCase cases[] = {
        {"1 2 " + piece_labels, record(100000, 200000, piece_labels)},
        {"1 2 " + piece_labels + "M", record(100000, 200000, piece_labels)},
        {"1 2 " + std::string(3000, 'L'), record(100000, 200000, piece_labels)},
        {"1 2 \"" + std::string(1500, ' ') + "\"", record(100000, 200000, std::string(1018, ' '))},
        // The first piece ends behind the second number: no label in it.
        {std::string(1020, ' ') + "1 2 x", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line.size());
        reset_process();
        stream_state.output = fake::OUTPUT_HANDLE;
        EXPECT_EQ(convert_line(c.line.c_str()), !c.record.empty());
        EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE), c.record);
    }
}

TEST(Conversion, EmptyInputWritesBannerAndZeroSummary) {
    EXPECT_EQ(run_program(fake::Script{}), 0U);
    EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE), "");
    EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), banner() + summary(0));
    // The banner goes out before the first read.
    const auto& calls = fake::calls();
    // Finds the first read in the order of all recorded calls, so that the writes in front of it
    // can be counted.
    size_t first_read = 0;
    while (calls[first_read].kind != fake::CallKind::read) ++first_read;
    size_t banner_writes = 0;
    // The comparison adds 1 for a write and 0 for other calls; the banner's two texts must both be
    // there.
    for (size_t i = 0; i < first_read; ++i) banner_writes += calls[i].kind == fake::CallKind::write;
    EXPECT_EQ(banner_writes, 2U);
}

// The count is 64 bits wide: past 2^31 records the summary still gives the
// number of records, grouped in threes, and no sign.
TEST(Conversion, SummaryCountsPastTheSigned32BitRange) {
    // The values sit around the places where a narrower count would show: 2147483648 would turn
    // negative in a signed 32-bit number, and 4294967297 would shrink to 1 when cut to 32 bits.
    const struct {
        int64_t count;
        std::string grouped;
    } cases[] = {
        {2147483647, "2,147,483,647"},
        {2147483648, "2,147,483,648"},
        {4294967297, "4,294,967,297"},
    };
    for (const auto& c : cases) {
        reset_process();
        // write_summary is called without program_entry, so the error stream's handle is put in
        // place by hand after the reset.
        stream_state.error = fake::ERROR_HANDLE;
        write_summary(c.count);
        std::string text = fake::written_to(fake::ERROR_HANDLE);
        EXPECT_NE(text.find(c.grouped), std::string::npos) << text;
        EXPECT_EQ(text.find('-'), std::string::npos) << text;
        EXPECT_EQ(text, summary(c.count));
    }
}

TEST(MissingStreams, NullInputShowsOneBoxAndReadsAsEnd) {
    fake::Script script;
    // Handle 0 is standard input, 1 standard output and 2 standard error.
    script.handles[0] = nullptr;
    EXPECT_EQ(run_program(script), 0U);
    auto boxes = fake::calls_of(fake::CallKind::message_box);
    // The first read already counts as the end of input, so no second read follows that could show
    // another box.
    ASSERT_EQ(boxes.size(), 1U);
    char expected[256];
    // The 1 is the size of the read asked for: input is fetched one byte at a time.
    format_text(expected, sizeof expected, READ_NULL_FORMAT, 1);
    EXPECT_EQ(boxes[0].bytes, expected);
    EXPECT_EQ(boxes[0].caption, plain(READ_NULL_CAPTION));
    EXPECT_EQ(boxes[0].count, 0x10030U);
    EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), banner() + summary(0));
}

TEST(MissingStreams, NullOutputShowsEachFieldAndStillCounts) {
    fake::Script script;
    script.handles[1] = nullptr;
    // The middle line is skipped and must add neither boxes nor a count.
    script.input = "12.5,-3.25,Gate7\nskip\n0 1 \"\"\n";
    EXPECT_EQ(run_program(script), 0U);
    auto boxes = fake::calls_of(fake::CallKind::message_box);
    // Two records of five fields each; every field is a write of its own and so gets its own box.
    ASSERT_EQ(boxes.size(), 10U);
    // Each box holds the field's raw bytes up to the first NUL.
    const std::string texts[] = {"\x02",
                                 "\x13",
                                 bytes({0xd0, 0x12, 0x13}),
                                 "x\n\xfb\xff",
                                 "Gate7",
                                 "\x02",
                                 "\x0e",
                                 "",
                                 bytes({0xa0, 0x86, 0x01}),
                                 ""};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(boxes[i].bytes, texts[i]) << "box " << i;
        EXPECT_EQ(boxes[i].caption, plain(WRITE_NULL_CAPTION));
        EXPECT_EQ(boxes[i].count, 0x10030U);
        // A field's LF is data, not a line break of the warning.
        EXPECT_EQ(boxes[i].box_text, platform::BoxText::data) << "box " << i;
    }
    // Both records count as written although the output stream is missing.
    EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), banner() + summary(2));
}

TEST(MissingStreams, NullErrorShowsBannerAndSummaryInBoxes) {
    fake::Script script;
    script.handles[2] = nullptr;
    script.input = "1 2 a\n";
    EXPECT_EQ(run_program(script), 0U);
    auto boxes = fake::calls_of(fake::CallKind::message_box);
    // The banner's two texts and the summary, one box for each text.
    ASSERT_EQ(boxes.size(), 3U);
    EXPECT_EQ(boxes[0].bytes, crlf(plain(BANNER_TEXT_1)));
    EXPECT_EQ(boxes[1].bytes, crlf(plain(BANNER_TEXT_2)));
    EXPECT_EQ(boxes[2].bytes, summary(1));
    for (const fake::Call& box : boxes) EXPECT_EQ(box.box_text, platform::BoxText::message) << box.bytes;
    EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE), record(100000, 200000, "a"));
}

// The report's message for a short write, from the fixed text and the recorded call.
std::string write_failure_message(const std::string& name, int32_t requested, uint32_t written) {
    std::string stderr_text = fake::written_to(fake::ERROR_HANDLE);
    size_t start = stderr_text.find(crlf(plain(FATAL_OPENING_TEXT)));
    EXPECT_NE(start, std::string::npos);
    std::string report = stderr_text.substr(start);
    EXPECT_NE(report.find(name), std::string::npos) << report;
    EXPECT_NE(report.find("requested: " + std::to_string(requested)), std::string::npos) << report;
    EXPECT_NE(report.find("written: " + std::to_string(written)), std::string::npos) << report;
    return report;
}

TEST(Reports, FirstShortWriteOnOutputEndsTheRunWithAReport) {
    fake::Script script;
    script.input = "1 2 a\n3 4 b\n";
    // The index counts writes on all handles from 0, and the banner on standard error takes 0 and
    // 1.
    script.short_write_at = 2;  // the first record's type byte
    script.short_write_handle = fake::OUTPUT_HANDLE;
    script.short_write_count = 0;
    EXPECT_EQ(run_program(script), 1U);
    std::string report = write_failure_message(plain(STDOUT_DISPLAY_NAME), 1, 0);
    std::string opening = crlf(plain(FATAL_OPENING_TEXT));
    std::string closing = crlf(plain(FATAL_CLOSING_TEXT));
    EXPECT_EQ(report.substr(0, opening.size()), opening);
    EXPECT_EQ(report.substr(report.size() - closing.size()), closing);
    // No further input was read than the line whose record failed.
    EXPECT_EQ(fake::calls_of(fake::CallKind::read).size(), 6U);
    EXPECT_EQ(fake::calls_of(fake::CallKind::exit).back().count, 1U);
}

TEST(Reports, TheSixArgumentsInOrder) {
    // The failing stream's own handle and name, whichever stream it is; a
    // standard error short only once still carries the report of its own failure.
    struct FailingStream {
        platform::Handle handle;
        char* name;
    };
    const FailingStream streams[] = {{fake::OUTPUT_HANDLE, STDOUT_DISPLAY_NAME},
                                     {fake::ERROR_HANDLE, STDERR_DISPLAY_NAME}};
    for (const FailingStream& stream : streams) {
        SCOPED_TRACE(plain(stream.name));
        reset_process();
        open_standard_streams();
        // The script is changed in place after the reset, because write_bytes is called directly
        // and no run_program hands one over. The streams have to be open by then, since the report
        // looks up the handle's name.
        fake::script().short_write_at = 0;
        fake::script().short_write_count = 2;
        fake::script().short_write_handle = stream.handle;
        // Without this the report, which goes out through standard error, would be cut short too
        // when that is the failing stream.
        fake::script().short_write_once = true;
        const char data[] = "abcdef";
        // The fake's exit throws, so reaching the line behind write_bytes means that the program
        // carried on after a short write.
        try {
            write_bytes(stream.handle, data, 6);
            FAIL() << "the report returned";
        } catch (const fake::ProcessExit& exit) {
            EXPECT_EQ(exit.status, 1U);
        }
        // The call site is only known to the report; the other five arguments are checked against it.
        std::string report = fake::written_to(fake::ERROR_HANDLE);
        // On standard error the two bytes that were accepted stand in front of the report and have
        // to be taken off before the comparison.
        if (stream.handle == fake::ERROR_HANDLE) {
            ASSERT_EQ(report.substr(0, 2), "ab");
            report.erase(0, 2);
        }
        // The call site is the first hexadecimal number of the message. stoull reads from behind
        // its "0x" and stops at the line end, and the address then goes into the expected text, so
        // the whole report can be compared exactly.
        size_t call_site = report.find("0x");
        ASSERT_NE(call_site, std::string::npos);
        auto* location = reinterpret_cast<void*>(std::stoull(report.substr(call_site + 2), nullptr, 16));
        EXPECT_NE(location, nullptr);
        char expected[4096];
        format_text(expected, sizeof expected, WRITE_FAILURE_FORMAT, address_word(location),
                    address_word(stream.handle), address_word(data), 6, uint32_t{2}, plain(stream.name).c_str());
        EXPECT_EQ(report, crlf(plain(FATAL_OPENING_TEXT)) + crlf(expected) + crlf(plain(FATAL_CLOSING_TEXT)));
    }
}

TEST(Reports, CallSitesAreToldApart) {
    // Two different calls of write_bytes report two different locations.
    std::string sites[2];
    for (int field = 0; field < 2; ++field) {
        fake::Script script;
        script.input = "1 2 a\n";
        // Writes 2 and 3 are the type byte and the length of the first record, which are written
        // by two separate calls.
        script.short_write_at = 2 + field;
        script.short_write_handle = fake::OUTPUT_HANDLE;
        EXPECT_EQ(run_program(script), 1U);
        std::string report = fake::written_to(fake::ERROR_HANDLE);
        size_t at = report.find("0x");
        // The address runs from "0x" to the CR that ends its line.
        sites[field] = report.substr(at, report.find('\r', at) - at);
    }
    EXPECT_NE(sites[0], sites[1]);
}

TEST(Reports, UnregisteredHandleGivesAnEmptyName) {
    reset_process();
    open_standard_streams();
    fake::script().short_write_at = 0;
    fake::script().short_write_count = 0;
    auto stranger = reinterpret_cast<platform::Handle>(0x7777);
    // Writes to standard error use another handle, so the report about this one goes out whole.
    fake::script().short_write_handle = stranger;
    EXPECT_THROW(write_bytes(stranger, "x", 1), fake::ProcessExit);
    std::string report = fake::written_to(fake::ERROR_HANDLE);
    // The stream's name is the last argument; with no name the message ends right behind its label.
    EXPECT_NE(report.find("Stream: \r\n"), std::string::npos) << report;
}

TEST(Reports, ShortWriteOfTheReportItselfIsNotReportedAgain) {
    fake::Script script;
    script.input = "1 2 a\n";
    // The short write is not limited to one time, so the report's own texts come up short as well.
    // Reporting those again would start a new report from within the first, without end.
    script.short_write_at = 0;  // the banner already fails on standard error
    script.short_write_handle = fake::ERROR_HANDLE;
    script.short_write_count = 1;
    EXPECT_EQ(run_program(script), 1U);
    EXPECT_EQ(fake::calls_of(fake::CallKind::exit).size(), 1U);
    // Banner part, then the three texts of one report; no input read at all.
    EXPECT_EQ(fake::calls_of(fake::CallKind::write).size(), 4U);
    EXPECT_TRUE(fake::calls_of(fake::CallKind::read).empty());
}

TEST(Reports, WithErrorMissingTheReportGoesToBoxes) {
    fake::Script script;
    script.handles[2] = nullptr;
    script.input = "1 2 a\n";
    // The banner goes to boxes here and makes no write call, so write 0 is already the first
    // record's type byte; with a working standard error it would be write 2.
    script.short_write_at = 0;
    script.short_write_handle = fake::OUTPUT_HANDLE;
    EXPECT_EQ(run_program(script), 1U);
    auto boxes = fake::calls_of(fake::CallKind::message_box);
    ASSERT_EQ(boxes.size(), 5U);  // the banner's two, then the report's three
    EXPECT_EQ(boxes[2].bytes, crlf(plain(FATAL_OPENING_TEXT)));
    EXPECT_NE(boxes[3].bytes.find(plain(STDOUT_DISPLAY_NAME)), std::string::npos);
    EXPECT_EQ(boxes[4].bytes, crlf(plain(FATAL_CLOSING_TEXT)));
    for (const fake::Call& box : boxes) EXPECT_EQ(box.box_text, platform::BoxText::message) << box.bytes;
}

TEST(Reports, AFailedReadIsReportedNotTakenForTheEnd) {
    // With the system's own words for the error where it has them.
    const struct {
        std::string system_text;
        std::string message;
    } cases[] = {
        {"", "Reading standard input failed with system error 21.\n"},
        {"Is a directory", "Reading standard input failed with system error 21 (Is a directory).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fake::Script script;
        script.input = "1 2 a\n3 4";
        // Eight bytes are the first line with its LF and "3 " of the next. The first record is
        // already out by then, while the unfinished line gives none.
        script.read_failure_after = 8;
        script.read_error_code = 21;
        script.read_error_text = c.system_text;
        EXPECT_EQ(run_program(script), 1U);
        EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE), record(100000, 200000, "a"));
        // No summary follows the report, since the run ends there.
        EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE),
                  banner() + crlf(plain(FATAL_OPENING_TEXT)) + crlf(c.message) + crlf(plain(FATAL_CLOSING_TEXT)));
    }
}

TEST(Reports, AReadThatFailsAtTheEndOfAPipeIsTheEndOfInput) {
    fake::Script script;
    script.input = "1 2 a\n3 4 b";
    // The failure comes only after all input has been delivered, and the last line has no LF; it
    // still has to become the second record.
    script.read_failure_after = static_cast<int64_t>(script.input.size());
    script.read_error_code = 109;
    // This flag, not the error code, makes the difference to the test before: the run ends with
    // status 0 and a summary instead of a report.
    script.read_error_is_end = true;
    EXPECT_EQ(run_program(script), 0U);
    EXPECT_EQ(fake::written_to(fake::ERROR_HANDLE), banner() + summary(2));
}

}  // namespace
