// What the program's transfers guarantee, however its standard streams are
// made: the bytes that reach standard output (also when a write falls short
// at any byte), the report of a short write, where standard input is left for
// its next reader, an answer to each line before the program waits for the
// next, the order on a shared output and error stream, a stop by signal at a
// line boundary, and one write per record field where writes are visible.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "expected.h"
#include "format/format.h"
#include "literals/fixed_texts.h"
#include "process.h"
#include "record_stream.h"
#include "support.h"

namespace {

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * KiB;

// The fields of one record in the order they are written: the type, the
// total length, the two values, and the label with its NUL.
std::array<size_t, 5> field_sizes(size_t label_size) { return {1, 4, 4, 4, label_size + 1}; }
// Where the label starts in a record: behind the type, the length and the values.
constexpr size_t LABEL_OFFSET = 1 + 4 + 4 + 4;

// A fixed-point value with five places as a decimal text that reads back as exactly that value.
std::string decimal_text(int32_t value) {
    int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%05lld", value < 0 ? "-" : "", static_cast<long long>(magnitude / 100000),
                  static_cast<long long>(magnitude % 100000));
    return text;
}

// Input built line by line, with the records the rules make of it and where
// each line ends and each record starts.
struct Corpus {
    using Converted = StreamRecord;
    std::string input;
    std::string output;
    std::vector<size_t> line_ends;
    std::vector<Converted> records;

    void point(int32_t first, int32_t second, const std::string& label, bool quoted = false, char separator = ' ',
               const std::string& ending = "\n") {
        std::string shown = quoted ? "\"" + label + "\"" : label;
        add_line(decimal_text(first) + separator + decimal_text(second) + separator + shown + ending);
        records.push_back({input.size(), output.size(), label.size()});
        output += record(first, second, label);
    }
    // A line without two numbers and a label: no record.
    void skipped(const std::string& line) { add_line(line); }

    int32_t count() const { return static_cast<int32_t>(records.size()); }
    size_t record_end(size_t index) const { return records[index].record_start + records[index].label_size + 14; }
    const Converted& first_record_where(bool (*wanted)(const Converted&)) const {
        return *std::find_if(records.begin(), records.end(), wanted);
    }

private:
    void add_line(const std::string& line) {
        input += line;
        line_ends.push_back(input.size());
    }
};

// A label of the given size from bytes a bare label may hold: no blank, no
// double quote, no NUL; bytes above 127 among them.
std::string long_label(size_t size, size_t seed) {
    std::string label;
    for (size_t i = 0; label.size() < size; ++i) {
        unsigned char byte = static_cast<unsigned char>(33 + (seed + i * 7) % 223);
        if (byte != '"' && byte != 127) label += static_cast<char>(byte);
    }
    return label;
}

// Valid lines of several shapes, skipped lines and labels of several
// hundred bytes, until the input has at least the given size.
Corpus mixed_corpus(size_t input_size) {
    static const char* const skipped_lines[] = {"not a point\n", "17\n", "1 2\n", "\n", "x 1 2\r\n", "3,,4 q\n"};
    Corpus corpus;
    for (int32_t i = 0; corpus.input.size() < input_size; ++i) {
        int32_t first = (i * 7919) % 200000000 - 100000000;
        int32_t second = (i % 1000) * 100000;
        switch (i % 10) {
            case 5: corpus.point(first, second, "gate " + std::to_string(i) + " north", true, ' ', "\r\n"); break;
            case 6:
            case 7: corpus.skipped(skipped_lines[i % 6]); break;
            case 8: corpus.point(first, -second, long_label(300 + (i * 37) % 600, i), false, ','); break;
            case 9: corpus.point(second, first, "p" + std::to_string(i), false, ',', "\r\n"); break;
            default: corpus.point(first, second, "p" + std::to_string(i));
        }
    }
    return corpus;
}

std::string temporary_path(const char* stem) {
    std::string path = std::string("/tmp/pointrec-contract-") + stem + "-" + std::to_string(getpid());
    return path;
}

// Standard error after a short write on a stream: the banner, then the report.
// Its three addresses (call site, handle, data) are known only to the program
// and are taken from the report; everything else follows from the rules.
std::string expected_error_after_short_write(const std::string& error, const std::string& stream, size_t requested,
                                             size_t written) {
    const std::string opening = crlf(plain(FATAL_OPENING_TEXT));
    size_t at = error.find(opening);
    uint64_t addresses[3] = {0, 0, 0};
    for (uint64_t& address : addresses) {
        at = error.find("0x", at == std::string::npos ? error.size() : at);
        if (at == std::string::npos) break;
        at += 2;
        address = std::strtoull(error.c_str() + at, nullptr, 16);
    }
    char message[4096];
    format_text(message, sizeof message, WRITE_FAILURE_FORMAT, addresses[0], addresses[1], addresses[2],
                static_cast<int32_t>(requested), static_cast<uint32_t>(written), stream.c_str());
    return banner() + opening + crlf(message) + crlf(plain(FATAL_CLOSING_TEXT));
}

// Where a write first falls short when no more than `limit` bytes fit on standard output.
FieldShortfall short_write_under(const Corpus& corpus, size_t limit) {
    return field_short_at(corpus.records, corpus.input.size(), limit);
}

enum class InputKind { file, pipe };
const char* name_of(InputKind kind) { return kind == InputKind::file ? "file" : "pipe"; }

// Runs the program on the corpus from a file or a pipe; `rest` receives what
// the next reader of standard input gets.
RunResult run_on(const Corpus& corpus, InputKind kind, RunOptions options, std::string* rest) {
    if (kind == InputKind::file) {
        InputFile file(corpus.input);
        options.input_descriptor = file.descriptor;
        RunResult result = run_program(options);
        *rest = file.rest();
        return result;
    }
    options.input = corpus.input;
    options.keep_input_rest = true;
    RunResult result = run_program(options);
    *rest = result.input_rest;
    return result;
}

enum class Sink { full_device, closed_pipe, capped_file };

struct ShortWriteCase {
    Sink sink;
    size_t limit;  // bytes that fit on standard output
};

std::string describe(InputKind kind, const ShortWriteCase& c) {
    static const char* const sinks[] = {"/dev/full", "pipe closed by its reader", "file capped at "};
    std::string text = std::string("input from a ") + name_of(kind) + ", output to " + sinks[static_cast<int>(c.sink)];
    return c.sink == Sink::capped_file ? text + std::to_string(c.limit) + " bytes" : text;
}

// Byte limits at the places where a write can fall short: inside the first
// field, at field and record boundaries, inside a long label, past 64 KiB,
// past several MiB, and at the very end of the output.
std::vector<ShortWriteCase> short_write_cases(const Corpus& corpus, bool few) {
    const Corpus::Converted& long_one =
        corpus.first_record_where([](const Corpus::Converted& r) { return r.label_size >= 300; });
    const Corpus::Converted& past_64k =
        corpus.first_record_where([](const Corpus::Converted& r) { return r.record_start > 64 * KiB; });
    const Corpus::Converted& past_3m =
        corpus.first_record_where([](const Corpus::Converted& r) { return r.record_start > 3 * MiB; });
    const size_t first_end = corpus.record_end(0);
    const size_t long_label = long_one.record_start + LABEL_OFFSET;
    const size_t total = corpus.output.size();
    std::vector<size_t> limits = {0,
                                  1,
                                  2,
                                  4,
                                  5,
                                  11,
                                  LABEL_OFFSET,
                                  first_end - 1,
                                  first_end,
                                  long_label,
                                  long_label + 250,
                                  long_label + long_one.label_size,
                                  64 * KiB + 3,
                                  past_64k.record_start + 9,
                                  past_3m.record_start + LABEL_OFFSET + past_3m.label_size / 2,
                                  total};
    if (!few) {
        std::vector<size_t> more = {3,
                                    9,
                                    first_end + 1,
                                    long_label + long_one.label_size + 1,
                                    past_64k.record_start,
                                    3 * MiB + 7,
                                    past_3m.record_start,
                                    corpus.records.back().record_start + 2,
                                    total - 1};
        limits.insert(limits.end(), more.begin(), more.end());
    }
    std::vector<ShortWriteCase> cases = {{Sink::full_device, 0}, {Sink::closed_pipe, 0}};
    for (size_t limit : limits) cases.push_back({Sink::capped_file, limit});
    return cases;
}

// Every short write, at any byte: the same prefix of the output, a report
// of the field that fell short, status 1, and standard input left behind the
// line whose record failed.
TEST(TransferContract, ShortWriteAtAnyByteLeavesThePrefixTheReportAndTheRestOfTheInput) {
    const Corpus corpus = mixed_corpus(3 * MiB + 600 * KiB);
    ASSERT_GT(corpus.output.size(), 3 * MiB + 64 * KiB);
    const std::string output_path = temporary_path("output");
    // Under the emulator every run costs a start-up and long runs are slow: fewer limits, every kind of place kept.
    for (const ShortWriteCase& c : short_write_cases(corpus, running_under_emulator())) {
        for (InputKind kind : {InputKind::file, InputKind::pipe}) {
            SCOPED_TRACE(describe(kind, c));
            RunOptions options;
            if (c.sink == Sink::full_device) options.output_path = "/dev/full";
            if (c.sink == Sink::closed_pipe) options.output_reader_gone = true;
            if (c.sink == Sink::capped_file) {
                options.output_path = output_path;
                options.output_size_limit = static_cast<long>(c.limit);
            }
            std::string rest;
            RunResult result = run_on(corpus, kind, options, &rest);
            FieldShortfall expected = short_write_under(corpus, c.limit);
            if (c.sink == Sink::capped_file) {
                EXPECT_TRUE(same_bytes(file_content(output_path), corpus.output.substr(0, c.limit)));
            }
            // A reader that has gone is a short write, not a death by SIGPIPE.
            EXPECT_EQ(result.signal, 0);
            if (expected.happens) {
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.error, expected_error_after_short_write(result.error, plain(STDOUT_DISPLAY_NAME),
                                                                         expected.requested, expected.written));
            } else {
                EXPECT_EQ(result.status, 0);
                EXPECT_EQ(result.error, banner() + summary(corpus.count()));
            }
            EXPECT_TRUE(same_bytes(rest, corpus.input.substr(expected.line_end)));
        }
    }
    unlink(output_path.c_str());
}

// A caller that writes a line and waits for its record gets it before it
// writes the next.
// A file whose offset already stands inside it is taken up there, and given
// back behind the line whose record fell short, or at its end.
TEST(TransferContract, AFileAlreadyPartReadIsTakenUpWhereItsOffsetStands) {
    const Corpus whole = mixed_corpus(300 * KiB);
    const size_t start = whole.line_ends[whole.line_ends.size() / 3];
    Corpus rest_of_it;
    for (const Corpus::Converted& converted : whole.records) {
        if (converted.line_end > start) rest_of_it.records.push_back(converted);
    }
    ASSERT_FALSE(rest_of_it.records.empty());
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "output to /dev/full" : "output to a pipe");
        InputFile file(whole.input);
        lseek(file.descriptor, static_cast<off_t>(start), SEEK_SET);
        RunOptions options;
        options.input_descriptor = file.descriptor;
        if (full) options.output_path = "/dev/full";
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, full ? 1 : 0);
        // The full device is reported; a run that failed for another reason shows it here.
        if (full) EXPECT_NE(result.error.find(crlf(plain(FATAL_OPENING_TEXT))), std::string::npos) << result.error;
        const size_t expected_offset = full ? rest_of_it.records.front().line_end : whole.input.size();
        EXPECT_EQ(file.offset(), static_cast<off_t>(expected_offset));
        if (!full) {
            const size_t first_byte = rest_of_it.records.front().record_start;
            EXPECT_TRUE(same_bytes(result.output, whole.output.substr(first_byte)));
        }
    }
}

TEST(TransferContract, EachRecordArrivesBeforeTheNextLineIsWritten) {
    std::vector<Corpus> rounds(5);
    rounds[0].point(100000, 200000, "a");
    rounds[1].skipped("not a point\n");
    rounds[1].point(-350000, 400000, "b", false, ',');
    rounds[2].point(500000, -600000, "in quotes", true, ' ', "\r\n");
    rounds[3].point(1, -1, long_label(700, 3));
    rounds[4].point(0, 0, "last");
    // A non-blocking standard input is waited on, as a blocking one, not
    // taken for a failure: on a pipe, read ahead, and on a socket, read a byte at a time.
    struct InputCase {
        const char* name;
        bool nonblocking;
        bool socket;
    };
    const InputCase inputs[] = {
        {"blocking pipe", false, false}, {"non-blocking pipe", true, false}, {"non-blocking socket", true, true}};
    for (const InputCase& input : inputs) {
        if (input.nonblocking && running_under_wine()) continue;  // the descriptor is Wine's, not the program's
        SCOPED_TRACE(input.name);
        CoProcess program({input.nonblocking, input.socket, 0});
        int32_t count = 0;
        for (size_t i = 0; i < rounds.size(); ++i) {
            ASSERT_TRUE(program.write_input(rounds[i].input)) << "round " << i;
            std::string got;
            ASSERT_TRUE(program.read_output(rounds[i].output.size(), 10000, &got))
                << "round " << i << ": no record within 10 s; " << got.size() << " bytes came";
            EXPECT_EQ(got, rounds[i].output) << "round " << i;
            count += rounds[i].count();
        }
        RunResult result = program.finish();
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.error, banner() + summary(count));
    }
}

// With standard error on standard output's own file or pipe (2>&1): the
// banner, every record, then the summary.
TEST(TransferContract, SharedOutputAndErrorKeepBannerRecordsAndSummaryInOrder) {
    const Corpus corpus = mixed_corpus(300 * KiB);
    const std::string expected = banner() + corpus.output + summary(corpus.count());
    const std::string output_path = temporary_path("shared");
    for (InputKind kind : {InputKind::file, InputKind::pipe}) {
        for (bool to_file : {true, false}) {
            SCOPED_TRACE(std::string("input from a ") + name_of(kind) + ", both to a " + (to_file ? "file" : "pipe"));
            RunOptions options;
            options.error_to_output = true;
            if (to_file) options.output_path = output_path;
            std::string rest;
            RunResult result = run_on(corpus, kind, options, &rest);
            EXPECT_EQ(result.status, 0);
            EXPECT_TRUE(same_bytes(to_file ? file_content(output_path) : result.output, expected));
        }
    }
    unlink(output_path.c_str());
}

// SIGTERM or SIGINT in the middle of a large input: the run stops between
// two lines, the records of the lines before standard input's new position
// are all out, and the process ends by that signal.
TEST(TransferContract, TerminatingSignalStopsTheRunAtALineBoundary) {
    if (running_under_wine()) GTEST_SKIP() << "POSIX signals reach Wine, not the program";
    const Corpus corpus = mixed_corpus(20 * MiB);
    for (InputKind kind : {InputKind::file, InputKind::pipe}) {
        for (int stop : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string("input from a ") + name_of(kind) + ", " + strsignal(stop));
            RunOptions options;
            // Output through a pipe the test reads: the program cannot have ended before the signal.
            options.stop_signal = stop;
            options.stop_after_output = 256 * KiB;
            std::string rest;
            RunResult result = run_on(corpus, kind, options, &rest);
            EXPECT_EQ(result.signal, stop);
            EXPECT_EQ(result.status, -1);
            const size_t position = corpus.input.size() - rest.size();
            ASSERT_TRUE(rest.size() < corpus.input.size() && position < corpus.input.size())
                << "the signal did not fall inside the run: standard input left at " << position;
            EXPECT_TRUE(std::binary_search(corpus.line_ends.begin(), corpus.line_ends.end(), position))
                << "standard input left inside a line, at " << position;
            auto after = std::find_if(corpus.records.begin(), corpus.records.end(),
                                      [position](const Corpus::Converted& r) { return r.line_end > position; });
            const size_t converted_bytes = after == corpus.records.end() ? corpus.output.size() : after->record_start;
            EXPECT_TRUE(same_bytes(result.output, corpus.output.substr(0, converted_bytes)))
                << "records of the lines before byte " << position << " of the input";
        }
    }
}

// After a stop with the output blocked: standard input left at a line's
// end, and the output the records of the lines before it, then, unless the
// pipe takes whole records only, at most a torn part of the next record.
void expect_left_behind_the_last_whole_record(const Corpus& corpus, size_t position, const std::string& written,
                                              bool whole_records_only) {
    EXPECT_TRUE(std::binary_search(corpus.line_ends.begin(), corpus.line_ends.end(), position) || position == 0)
        << "standard input left inside a line, at " << position;
    auto after = std::find_if(corpus.records.begin(), corpus.records.end(),
                              [position](const Corpus::Converted& r) { return r.line_end > position; });
    const size_t whole = after == corpus.records.end() ? corpus.output.size() : after->record_start;
    const size_t next_end = after == corpus.records.end()       ? whole
                            : after + 1 == corpus.records.end() ? corpus.output.size()
                                                                : (after + 1)->record_start;
    ASSERT_GE(written.size(), whole) << "records of lines before byte " << position << " are missing";
    if (whole_records_only) {
        EXPECT_EQ(written.size(), whole) << "a torn record behind byte " << position;
    } else {
        EXPECT_LT(written.size(), next_end) << "more than a torn record behind byte " << position;
    }
    EXPECT_TRUE(same_bytes(written, corpus.output.substr(0, written.size())));
}

// A signal while the output is blocked, on a pipe of one page that nobody
// reads: the run ends at once, by the signal, and standard input is left
// behind the last record that went out. The pipe takes each write of up to
// a page whole or not at all, and the writes end at records' ends, so no
// record is torn.
TEST(TransferContract, TerminatingSignalWithTheOutputBlockedEndsAtOnce) {
    if (running_under_emulator()) GTEST_SKIP() << "the blocked program is the emulator's child";
    const Corpus corpus = mixed_corpus(2 * MiB);
    InputFile input(corpus.input);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_GE(fcntl(output[1], F_SETPIPE_SZ, 4096), 4096);
    int null = open("/dev/null", O_WRONLY);
    pid_t child = start_command(program_command(), input.descriptor, output[1], null);
    close(null);
    close(output[1]);
    usleep(300000);  // long enough to fill the pipe and block
    kill(child, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 200 && !ended; ++waited) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) usleep(10000);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "still running 2 s after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    const std::string written = read_all(output[0]);
    close(output[0]);
    const size_t position = static_cast<size_t>(input.offset());
    expect_left_behind_the_last_whole_record(corpus, position, written, true);
}

// A line much longer than a pipe holds (its CRs do not count towards a
// piece): waiting for the rest of it must not leave the writer stuck on a
// pipe full of the line's own bytes.
TEST(TransferContract, ALineLongerThanThePipeHoldsDoesNotStall) {
    const std::string input = "1 2 x" + std::string(70000, '\r') + "\n3 4 y\n";
    RunOptions options;
    options.input = input;
    RunResult result = run_program(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, record(100000, 200000, "x") + record(300000, 400000, "y"));
}

// The same on the Windows program, with Ctrl+C for the signal: the break
// cancels the blocked write, so the run ends at once (well within the two
// seconds after which the break's own handler would end it), and standard
// input is left behind the last record that went out whole.
TEST(TransferContract, ConsoleBreakWithTheOutputBlockedEndsAtOnce) {
    const char* launcher = getenv("POINTREC_CONSOLE_LAUNCHER");
    if (!running_under_wine() || launcher == nullptr) GTEST_SKIP() << "the Windows program under Wine only";
    const Corpus corpus = mixed_corpus(2 * MiB);
    InputFile input(corpus.input);
    const std::string output_path = temporary_path("blocked");
    RunOptions options;
    options.close_input = true;
    options.launcher = {launcher, "--break-blocked-output", wine_path(input.path), wine_path(output_path)};
    RunResult result = run_program(options);
    unsigned long status = 0;
    size_t position = 0;
    unsigned long milliseconds = 0;
    const size_t said = result.error.find("console_launcher: ");
    ASSERT_NE(said, std::string::npos) << result.error;
    ASSERT_EQ(std::sscanf(result.error.c_str() + said, "console_launcher: status=%lx position=%zu milliseconds=%lu",
                          &status, &position, &milliseconds),
              3)
        << result.error;
    EXPECT_EQ(status, 0xC000013AUL);
    EXPECT_LT(milliseconds, 1500UL) << "ended by the grace time, not by the break's own stop";
    const std::string written = file_content(output_path);
    std::remove(output_path.c_str());
    // A cancelled write to a Windows pipe may have moved part of its bytes.
    expect_left_behind_the_last_whole_record(corpus, position, written, false);
}

// The same where the system does not cancel the blocked write (Wine, on a
// Unix pipe): the break's handler ends the process itself after its grace
// time, and gives standard input back as the program last noted it.
TEST(TransferContract, ConsoleBreakThatCannotCancelTheWriteStillGivesInputBack) {
    const char* launcher = getenv("POINTREC_CONSOLE_LAUNCHER");
    if (!running_under_wine() || launcher == nullptr) GTEST_SKIP() << "the Windows program under Wine only";
    const Corpus corpus = mixed_corpus(2 * MiB);
    InputFile input(corpus.input);
    const std::string said_path = temporary_path("said");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_GE(fcntl(output[1], F_SETPIPE_SZ, 4096), 4096);
    int said_file = open(said_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = start_command(program_command("", {launcher, "--break-inherited-output"}), input.descriptor,
                                output[1], said_file);
    close(said_file);
    close(output[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    const std::string written = read_all(output[0]);
    close(output[0]);
    const std::string said = file_content(said_path);
    std::remove(said_path.c_str());
    unsigned long program_status = 0;
    unsigned long milliseconds = 0;
    const size_t at = said.find("console_launcher: ");
    ASSERT_NE(at, std::string::npos) << said;
    ASSERT_EQ(
        std::sscanf(said.c_str() + at, "console_launcher: status=%lx milliseconds=%lu", &program_status, &milliseconds),
        2)
        << said;
    EXPECT_EQ(program_status, 0xC000013AUL);
    if (milliseconds < 1500) GTEST_SKIP() << "the system cancelled the write: the handler had no need to end it";
    const size_t position = static_cast<size_t>(input.offset());
    expect_left_behind_the_last_whole_record(corpus, position, written, false);
}

// A pipe on standard input is grown while it is read, so that its writer can
// run ahead of the records (never shrunk), and has its old size again at
// every exit where what it still holds fits: the end of input, a failing
// write, a termination signal.
TEST(TransferContract, TheInputPipeIsGrownWhileReadAndGetsItsSizeBack) {
    const Corpus corpus = mixed_corpus(40 * KiB);
    int fresh[2];
    ASSERT_EQ(pipe(fresh), 0);
    const int fresh_size = fcntl(fresh[0], F_GETPIPE_SZ);
    close(fresh[0]);
    close(fresh[1]);
    for (bool failing_output : {false, true}) {
        SCOPED_TRACE(failing_output ? "output to /dev/full" : "output read whole");
        RunOptions options;
        if (failing_output) options.output_path = "/dev/full";
        std::string rest;
        RunResult result = run_on(corpus, InputKind::pipe, options, &rest);
        EXPECT_EQ(result.status, failing_output ? 1 : 0);
        EXPECT_EQ(result.input_pipe_size, fresh_size);
    }
    // The Windows program leaves a Unix pipe's size to Wine.
    if (running_under_wine()) return;
    struct SizeCase {
        int start;  // 0 for a new pipe's own size
        int while_read;
    };
    const SizeCase sizes[] = {{0, 1024 * KiB}, {4 * KiB, 1024 * KiB}, {1024 * KiB, 1024 * KiB}};
    for (const SizeCase& c : sizes) {
        for (int stop : {0, SIGTERM}) {
            SCOPED_TRACE("a pipe of " + std::to_string(c.start) + " bytes, " + (stop == 0 ? "input ended" : "SIGTERM"));
            CoProcess program({false, false, c.start});
            const std::string line = "1 2 a\n";
            const std::string expected = record(100000, 200000, "a");
            ASSERT_TRUE(program.write_input(line));
            std::string got;
            ASSERT_TRUE(program.read_output(expected.size(), 10000, &got));
            EXPECT_EQ(program.input_pipe_size(), c.while_read);
            RunResult result = program.finish(stop);
            EXPECT_EQ(result.signal, stop);
            EXPECT_EQ(result.input_pipe_size, c.start == 0 ? fresh_size : c.start);
        }
    }
    // Stopped with more left in it than its old size holds, the pipe cannot
    // have that size again: it gets the smallest size, doubling from the old
    // one, that holds what is left, not the grown one.
    for (int stop : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stop == SIGTERM ? "SIGTERM" : "SIGINT");
        CoProcess program({false, false, 64 * KiB});
        const std::string line = "1 2 a\n";
        std::string got;
        ASSERT_TRUE(program.write_input(line));
        ASSERT_TRUE(program.read_output(record(100000, 200000, "a").size(), 10000, &got));
        ASSERT_EQ(program.input_pipe_size(), 1024 * KiB);
        // 200 KB more, whose records fill the output pipe nobody reads: the
        // program can give up no more of them than that pipe takes, whenever
        // the stop comes.
        std::string lines;
        while (lines.size() < 200 * KiB) lines += line;
        ASSERT_TRUE(program.write_input(lines));
        EXPECT_EQ(program.end_unread(stop), stop);
        const int held = program.input_pipe_held();
        ASSERT_GT(held, 128 * KiB) << "the scene needs more left than half the size expected";
        EXPECT_EQ(program.input_pipe_size(), 256 * KiB) << held << " bytes left";
    }
}

// Where every write stays visible as one read, a packet-mode pipe, each
// record arrives as its five fields.
TEST(TransferContract, PacketStreamsReceiveOneWritePerField) {
    // Under Wine a packet-mode Unix pipe looks like a byte pipe; the Windows counterpart is a message-mode pipe.
    if (running_under_wine()) GTEST_SKIP() << "a Windows program cannot see a Unix pipe's packet mode";
    const Corpus corpus = mixed_corpus(64 * KiB);
    std::vector<size_t> expected_reads;
    for (const Corpus::Converted& converted : corpus.records) {
        for (size_t size : field_sizes(converted.label_size)) expected_reads.push_back(size);
    }
    for (bool sequenced : {false, true}) {
        for (InputKind kind : {InputKind::file, InputKind::pipe}) {
            SCOPED_TRACE(std::string("input from a ") + name_of(kind) +
                         (sequenced ? ", output to a sequenced-packet socket" : ", output to a packet pipe"));
            RunOptions options;
            options.output_packets = !sequenced;
            options.output_sequenced = sequenced;
            std::string rest;
            RunResult result = run_on(corpus, kind, options, &rest);
            EXPECT_EQ(result.status, 0);
            EXPECT_TRUE(same_bytes(result.output, corpus.output));
            EXPECT_EQ(result.output_reads, expected_reads);
        }
    }
}

// An anonymous pipe made by CreatePipe on standard input, given to the
// Windows program by a launcher that reports what is left in the pipe.
TEST(TransferContract, CreatePipeInputConvertsAndLeavesTheRestInThePipe) {
    const char* launcher = getenv("POINTREC_PIPE_LAUNCHER");
    if (launcher == nullptr) GTEST_SKIP() << "CreatePipe pipes belong to the Windows program only";
    const std::string rest_path = temporary_path("rest");
    const std::string rest_name = wine_path(rest_path);

    // The last one stays empty: an input that ends at once.
    std::vector<Corpus> conversions(4);
    conversions[0].point(1250000, -325000, "Gate7", false, ',');
    conversions[0].point(-100, 200000, "Main gate", true);
    conversions[0].point(0, 100000, "", true);
    conversions[1].point(100000, 200000, "a", false, ' ', "\r\n");
    conversions[1].skipped("x\n");
    conversions[1].point(300000, 400000, "b", false, ' ', "");
    conversions[2] = mixed_corpus(40 * KiB);
    for (const Corpus& corpus : conversions) {
        SCOPED_TRACE(std::to_string(corpus.input.size()) + " bytes of input");
        RunOptions options;
        options.input = corpus.input;
        options.launcher = {launcher, rest_name};
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(same_bytes(result.output, corpus.output));
        EXPECT_EQ(result.error, banner() + summary(corpus.count()));
        EXPECT_EQ(file_content(rest_path), "");
    }

    // The launcher writes the rest under the same size limit: the capped
    // output falls short in the last record, so that the rest is small.
    const Corpus& corpus = conversions[2];
    const std::string output_path = temporary_path("output");
    const ShortWriteCase failures[] = {
        {Sink::full_device, 0}, {Sink::closed_pipe, 0}, {Sink::capped_file, corpus.records.back().record_start + 7}};
    for (const ShortWriteCase& c : failures) {
        SCOPED_TRACE(describe(InputKind::pipe, c));
        RunOptions options;
        options.input = corpus.input;
        options.launcher = {launcher, rest_name};
        if (c.sink == Sink::full_device) options.output_path = "/dev/full";
        options.output_reader_gone = c.sink == Sink::closed_pipe;
        if (c.sink == Sink::capped_file) {
            options.output_path = output_path;
            options.output_size_limit = static_cast<long>(c.limit);
        }
        RunResult result = run_program(options);
        FieldShortfall expected = short_write_under(corpus, c.limit);
        if (c.sink == Sink::capped_file) {
            EXPECT_TRUE(same_bytes(file_content(output_path), corpus.output.substr(0, c.limit)));
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.error, expected_error_after_short_write(result.error, plain(STDOUT_DISPLAY_NAME),
                                                                 expected.requested, expected.written));
        EXPECT_TRUE(same_bytes(file_content(rest_path), corpus.input.substr(expected.line_end)));
    }
    unlink(rest_path.c_str());
    unlink(output_path.c_str());
}

}  // namespace
