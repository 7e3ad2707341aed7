// The built program as a separate process: real pipes, files, devices and
// closed streams. POINTREC_BINARY names the program (POINTREC_WRAPPER the
// emulator that runs it, if any).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "expected.h"
#include "format/format.h"
#include "literals/descramble.h"
#include "literals/fixed_texts.h"
#include "process.h"
#include "support.h"

namespace {

struct ConversionCase {
    const char* name;
    std::string input;
    std::string output;
    int32_t count;
};

TEST(EndToEnd, ConvertsLinesToRecords) {
    const std::string l1019(1019, 'L');
    const ConversionCase cases[] = {
        {"worked examples", "12.5,-3.25,Gate7\n-0.001 2 \"Main gate\"\n0 1 \"\"\n",
         record(1250000, -325000, "Gate7") + record(-100, 200000, "Main gate") + record(0, 100000, ""), 3},
        {"CR LF input", "1 2 a\r\n3\r 4 b\r\n", record(100000, 200000, "a") + record(300000, 400000, "b"), 2},
        {"last line without LF", "1 2 a\n3 4 b", record(100000, 200000, "a") + record(300000, 400000, "b"), 2},
        {"1023 characters", "1 2 " + l1019 + "\n5 6 c\n", record(100000, 200000, l1019) + record(500000, 600000, "c"),
         2},
        {"1024 characters", "1 2 " + l1019 + "7\n8 9 z\n", record(100000, 200000, l1019) + record(800000, 900000, "z"),
         2},
        {"the rest of a long line as a line", "1 2 " + l1019 + "7 8 9\n",
         record(100000, 200000, l1019) + record(700000, 800000, "9"), 2},
        {"NUL in a line", std::string("1 2 ab\0cd\n", 10), record(100000, 200000, "ab"), 1},
        {"high bytes", "1 2 \x85\xe9\xff\n3 4 \x9f\n",
         record(100000, 200000, "\x85\xe9\xff") + record(300000, 400000, "\x9f"), 2},
        // 0x80 and "abc" pass the five-bit check of a stored text; input is never one.
        {"label that looks stored",
         "1 2 \x80"
         "abc\n",
         record(100000, 200000,
                "\x80"
                "abc"),
         1},
        {"skipped lines", "x\n1\n1 2\n1,,2 q\n\n+1 2 q\n", "", 0},
        {"empty input", "", "", 0},
    };
    for (const ConversionCase& c : cases) {
        RunOptions options;
        options.input = c.input;
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.error, banner() + summary(c.count)) << c.name;
    }
}

TEST(EndToEnd, SummaryCountsEveryRecordOfALargeMixedInput) {
    std::string input;
    std::string expected;
    int32_t count = 0;
    for (int i = 0; i < 20000; ++i) {
        if (i % 7 == 3) {
            input += "not a point " + std::to_string(i) + "\n";
        } else {
            input += std::to_string(i) + ".25," + std::to_string(-i) + ",p" + std::to_string(i) + "\r\n";
            expected += record(i * 100000 + 25000, -i * 100000, "p" + std::to_string(i));
            ++count;
        }
    }
    InputFile file(input);
    RunOptions options;
    options.input_descriptor = file.descriptor;
    RunResult result = run_program(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(result.error, banner() + summary(count));
}

TEST(EndToEnd, FileAndPipeInputGiveTheSameBytes) {
    std::string input;
    for (int i = 0; i < 30000; ++i) {
        input += (i % 5 == 0 ? "junk " : "") + std::to_string(i) + ".125 -" + std::to_string(i % 1000) +
                 (i % 3 == 0 ? " \"quoted label\"\r\n" : ",bare\n");
    }
    InputFile file(input);
    RunOptions from_file;
    from_file.input_descriptor = file.descriptor;
    RunOptions from_pipe;
    from_pipe.input = input;
    RunResult file_result = run_program(from_file);
    RunResult pipe_result = run_program(from_pipe);
    EXPECT_EQ(file_result.status, 0);
    EXPECT_EQ(pipe_result.status, 0);
    EXPECT_GT(file_result.output.size(), 100000U);
    EXPECT_EQ(file_result.output, pipe_result.output);
    EXPECT_EQ(file_result.error, pipe_result.error);
}

TEST(EndToEnd, FullErrorStreamEndsTheRunBeforeAnyInputIsRead) {
    InputFile file("1 2 a\n");
    RunOptions options;
    options.input_descriptor = file.descriptor;
    options.error_path = "/dev/full";
    RunResult result = run_program(options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(file.offset(), 0);
}

TEST(EndToEnd, DirectoryAsInputIsAReadFailure) {
    int directory = open("/tmp", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    RunOptions options;
    options.input_descriptor = directory;
    RunResult result = run_program(options);
    close(directory);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.error.find(crlf(plain(FATAL_OPENING_TEXT))), std::string::npos) << result.error;
    // The system's code and its own words for it (Wine has its own code for a directory).
    const std::regex reason(running_under_wine()
                                ? "Reading standard input failed with system error [0-9]+ \\([^)\r\n]+\\)\\.\r\n"
                                : "Reading standard input failed with system error 21 \\(Is a directory\\)\\.\r\n");
    EXPECT_TRUE(std::regex_search(result.error, reason)) << result.error;
    EXPECT_EQ(result.error.find(summary(0)), std::string::npos) << result.error;
}

// On a terminal, processed input stands for the signal keys. They are on
// for the run only: at every exit the terminal's settings are put back as
// they were found, and lines typed ahead but not read stay for the next
// reader (putting the settings back flushes no input).
TEST(EndToEnd, TerminalSettingsArePutBackAtEveryExit) {
    if (running_under_wine()) GTEST_SKIP() << "console modes are Wine's own";
    const struct {
        const char* name;
        std::string typed;        // before the run, ending with the end-of-file key unless the run ends otherwise
        std::string output_path;  // empty for a pipe
        int status;
        int stop_signal;   // sent once the first record is out, while the program waits for more
        std::string left;  // what the next reader of the terminal gets
    } cases[] = {
        {"normal run", "1 2 typed\n\x04", "", 0, 0, ""},
        // The first record's write fails before the second line is read.
        {"write failure", "1 2 typed\n3 4 ahead\n", "/dev/full", 1, 0, "3 4 ahead\n"},
        {"termination signal", "1 2 typed\n", "", -1, SIGTERM, ""},
    };
    for (const auto& c : cases) {
        int master = -1;
        int terminal = -1;
        ASSERT_TRUE(open_terminal_pair(&master, &terminal));
        termios before;
        ASSERT_EQ(tcgetattr(terminal, &before), 0);
        before.c_lflag &= ~static_cast<tcflag_t>(ISIG | ECHO);
        before.c_lflag |= ICANON;
        ASSERT_EQ(tcsetattr(terminal, TCSANOW, &before), 0);
        ASSERT_EQ(tcgetattr(terminal, &before), 0);
        ASSERT_EQ(write(master, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
        RunOptions options;
        options.input_descriptor = terminal;
        options.output_path = c.output_path;
        options.stop_signal = c.stop_signal;
        options.stop_after_output = record(100000, 200000, "typed").size();
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.signal, c.stop_signal) << c.name;
        if (c.output_path.empty()) EXPECT_EQ(result.output, record(100000, 200000, "typed"));
        termios after;
        ASSERT_EQ(tcgetattr(terminal, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
        EXPECT_EQ(after.c_iflag, before.c_iflag) << c.name;
        EXPECT_EQ(after.c_oflag, before.c_oflag) << c.name;
        EXPECT_EQ(after.c_cflag, before.c_cflag) << c.name;
        EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0) << c.name;
        // What is still typed ahead, without waiting for more.
        ASSERT_EQ(fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK), 0);
        std::string left;
        char bytes[256];
        for (ssize_t got; (got = read(terminal, bytes, sizeof bytes)) > 0;) left.append(bytes, got);
        EXPECT_EQ(left, c.left) << c.name;
        close(terminal);
        close(master);
    }
}

// A missing standard stream: the run goes on, each transfer on it warns.
struct MissingStreamCase {
    std::string slot;  // "input", "output" or "error"
    std::string input;
    std::string output;                 // checked unless output is the missing stream
    int32_t summary_count;              // checked unless error is the missing stream
    std::vector<std::string> warnings;  // texts the warnings show
};

std::vector<MissingStreamCase> missing_stream_cases() {
    return {
        {"input", "1 2 a\n", "", 0, {plain(READ_NULL_CAPTION)}},
        {"output", "1 2 Gate7\n3 4 b\nskip\n", "", 2, {plain(WRITE_NULL_CAPTION), "Gate7"}},
        {"error", "1 2 a\n", record(100000, 200000, "a"), 0, {plain(BANNER_TEXT_1).substr(0, 20)}},
    };
}

void check_missing_stream_run(const MissingStreamCase& c, const RunResult& result) {
    EXPECT_EQ(result.status, 0) << c.slot;
    if (c.slot != "output") EXPECT_EQ(result.output, c.output) << c.slot;
    if (c.slot != "error") EXPECT_EQ(result.error, banner() + summary(c.summary_count)) << c.slot;
}

// Closed descriptors are missing streams; their warnings reach the terminal.
TEST(EndToEnd, ClosedStreamsRunOnAndWarnOnTheTerminal) {
    if (running_under_wine()) GTEST_SKIP() << "closed descriptors do not become null handles under Wine";
    for (const MissingStreamCase& c : missing_stream_cases()) {
        RunOptions options;
        options.input = c.input;
        options.close_input = c.slot == "input";
        options.close_output = c.slot == "output";
        options.close_error = c.slot == "error";
        options.terminal = true;
        RunResult result = run_program(options);
        check_missing_stream_run(c, result);
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(result.terminal.find(warning), std::string::npos) << c.slot << ": " << result.terminal;
        }
    }
}

// The warning stand-ins write control bytes from input as \xHH (C0, DEL,
// and C1, 0x80 to 0x9F: 0x9b opens a control sequence on a terminal that
// honours 8-bit controls, U+009B too in UTF-8), so that a label cannot reach
// a terminal as an escape sequence; the text's line breaks and valid UTF-8
// of characters from U+00A0 up pass as they are. A byte that is no part of
// such a sequence is quoted as well: a UTF-8 terminal would swallow it, and
// the bytes behind it (d0 12 13 would show as \x12\x13).
const std::string HOSTILE_LABEL =
    "\x1b]0;t\x07\x7f\xc3\xa9\x01\x9b"
    "31mRED\x80\x9f\xa0\xd0\x12\x13\xc2\x9b\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80"
    "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82";
const std::string QUOTED_LABEL =
    "\\x1b]0;t\\x07\\x7f\xc3\xa9\\x01\\x9b"
    "31mRED\\x80\\x9f\\xa0\\xd0\\x12\\x13\\xc2\\x9b\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80"
    "\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80\\xe2\\x82";

TEST(EndToEnd, WarningsOnTheTerminalQuoteControlBytes) {
    if (running_under_wine()) GTEST_SKIP() << "closed descriptors do not become null handles under Wine";
    RunOptions options;
    options.input = "1 2 " + HOSTILE_LABEL + "\n";
    options.close_output = true;
    options.close_error = true;  // the banner's boxes: texts with CR LF line breaks
    options.terminal = true;
    RunResult result = run_program(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.terminal.find(QUOTED_LABEL), std::string::npos) << result.terminal;
    // No control byte at all but the line breaks (CR LF on the terminal).
    for (char character : result.terminal) {
        auto byte = static_cast<unsigned char>(character);
        bool control = byte < 0x20 || byte == 0x7f;
        EXPECT_TRUE(!control || byte == '\r' || byte == '\n') << "byte " << int{byte} << " in " << result.terminal;
    }
    // The banner's line break reaches the terminal as a line break.
    std::string banner_line = plain(BANNER_TEXT_1);
    ASSERT_EQ(banner_line.back(), '\n');
    banner_line.pop_back();
    EXPECT_NE(result.terminal.find(banner_line + "\r"), std::string::npos) << result.terminal;
}

// The bytes a warning shows as they are at bytes[at]: a printable ASCII
// byte, or a whole UTF-8 sequence that decodes, in its shortest form, to a
// character from U+00A0 up that is no surrogate; 0 for a byte to quote.
size_t shown_utf8(const std::string& bytes, size_t at) {
    auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead >= 0x20 && lead < 0x7f) return 1;
    size_t length = lead >= 0xf0 && lead < 0xf8   ? 4
                    : lead >= 0xe0 && lead < 0xf0 ? 3
                    : lead >= 0xc0 && lead < 0xe0 ? 2
                                                  : 0;
    if (length == 0) return 0;
    uint32_t code = lead & (0x7f >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3f);
    }
    const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = code >= shortest[length] && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    return valid && code >= 0xa0 ? length : 0;
}

// A field's bytes as a warning shows them: up to the first NUL, each
// control byte, and each byte that is no part of valid UTF-8, as \xHH, an
// LF or a CR among them too.
std::string quoted_field(const std::string& field) {
    std::string quoted;
    const std::string bytes = field.substr(0, field.find('\0'));
    for (size_t at = 0; at < bytes.size();) {
        size_t shown = shown_utf8(bytes, at);
        if (shown > 0) {
            quoted += bytes.substr(at, shown);
            at += shown;
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(bytes[at++]));
        quoted += escape;
    }
    return quoted;
}

// With the output closed, each field write is one warning on a line of its
// own, ended by its own line break (the terminal shows each LF as CR LF).
// Line breaks in the fields' bytes are data: -3.25 holds an LF (78 0a fb
// ff), 0.00013 a lone CR (0d 00 00 00), 0.02573 a CR LF (0d 0a 00 00).
TEST(EndToEnd, WarningsOnTheTerminalShowEachFieldOnALineOfItsOwn) {
    if (running_under_wine()) GTEST_SKIP() << "closed descriptors do not become null handles under Wine";
    RunOptions options;
    options.input = "12.5,-3.25,Gate7\n0.00013 0.02573 c\n";
    options.close_output = true;
    options.terminal = true;
    RunResult result = run_program(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, banner() + summary(2));
    std::string expected;
    for (const std::string& fields : {record(1250000, -325000, "Gate7"), record(13, 2573, "c")}) {
        const size_t starts[] = {0, 1, 5, 9, 13, fields.size()};
        for (size_t field = 0; field < 5; ++field) {
            std::string bytes = fields.substr(starts[field], starts[field + 1] - starts[field]);
            expected += "[" + plain(WRITE_NULL_CAPTION) + "] " + quoted_field(bytes) + "\r\n";
        }
    }
    EXPECT_EQ(result.terminal, expected);
}

// With no terminal the warnings go to the system log, whichever kind of
// local socket it listens on: one message per warning, the program named
// once, control bytes quoted as on the terminal.
TEST(EndToEnd, WarningsWithoutATerminalReachTheSystemLog) {
    if (running_under_wine()) GTEST_SKIP() << "closed descriptors do not become null handles under Wine";
    for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
        const char* kind = type == SOCK_DGRAM ? "datagram" : "stream";
        char folder[] = "/tmp/pointrec-log-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string path = std::string(folder) + "/log";
        int log = socket(AF_UNIX, type | SOCK_NONBLOCK, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << kind;
        if (type == SOCK_STREAM) ASSERT_EQ(listen(log, 16), 0);
        RunOptions options;
        options.input = "1 2 " + HOSTILE_LABEL + "\n";
        options.close_output = true;
        options.system_log_socket = path;
        RunResult result = run_program(options);
        std::vector<std::string> messages;
        char bytes[8192];
        if (type == SOCK_DGRAM) {
            for (ssize_t got; (got = recv(log, bytes, sizeof bytes, 0)) > 0;) messages.emplace_back(bytes, got);
        } else {
            // One connection per message, each message ended by a NUL.
            for (int connection; (connection = accept(log, nullptr, nullptr)) >= 0; close(connection)) {
                std::string stream;
                for (ssize_t got; (got = recv(connection, bytes, sizeof bytes, MSG_DONTWAIT)) > 0;) {
                    stream.append(bytes, got);
                }
                EXPECT_TRUE(!stream.empty() && stream.back() == '\0') << kind;
                messages.push_back(stream.substr(0, stream.find('\0')));
            }
        }
        close(log);
        unlink(path.c_str());
        rmdir(folder);
        if (result.status == NO_PRIVATE_DEV) GTEST_SKIP() << "no private mount namespace for /dev/log here";
        EXPECT_EQ(result.status, 0) << kind;
        // Five field writes, each a warning.
        ASSERT_EQ(messages.size(), 5U) << kind;
        const std::string caption = plain(WRITE_NULL_CAPTION);
        const std::string program = "pointrec: ";
        ASSERT_EQ(caption.substr(0, program.size()), program);
        EXPECT_EQ(messages[4], "<12>" + caption + ": " + QUOTED_LABEL) << kind;
        for (const std::string& message : messages) {
            EXPECT_EQ(message.substr(0, 4 + program.size()), "<12>" + program) << kind;
            EXPECT_EQ(message.find("pointrec", 4 + program.size()), std::string::npos) << kind << ": " << message;
        }
        // The type byte 0x02 of the record, quoted.
        EXPECT_EQ(messages[0], "<12>" + caption + ": \\x02") << kind;
    }
}

// Under the emulator a launcher of our own starts the program with a null
// handle; its warning boxes may fail without a display, which is allowed.
TEST(EndToEnd, NullHandlesRunOn) {
    if (getenv("POINTREC_NULL_LAUNCHER") == nullptr) GTEST_SKIP() << "no launcher for null handles here";
    for (const MissingStreamCase& c : missing_stream_cases()) {
        RunOptions options;
        options.input = c.input;
        options.null_slot = c.slot;
        check_missing_stream_run(c, run_program(options));
    }
}

// The console calls of the Windows program as the emulator's relay trace
// shows them: "Call DLL.Function(hex,hex,...)" and "Ret  DLL.Function() retval=hex".
struct TracedCall {
    std::string function;
    std::vector<uint64_t> arguments;  // the leading hexadecimal arguments
    std::string rest;                 // the argument list as traced
};

std::vector<TracedCall> traced_calls(const std::string& trace, const std::string& function) {
    std::vector<TracedCall> calls;
    const std::string call = ":Call " + function + "(";
    for (size_t at = trace.find(call); at != std::string::npos; at = trace.find(call, at + 1)) {
        TracedCall traced{function, {}, trace.substr(at + call.size(), trace.find('\n', at) - at - call.size())};
        // Each argument is a number, for a text followed by the text in quotes.
        const char* position = traced.rest.c_str();
        for (char* end; *position != '\0'; position = end + 1) {
            uint64_t value = strtoull(position, &end, 16);
            if (end == position) break;
            traced.arguments.push_back(value);
            if (end[0] == ' ' && end[1] == '"') {
                for (end += 2; *end != '\0' && *end != '"'; ++end) {
                    if (*end == '\\' && end[1] != '\0') ++end;
                }
                if (*end == '"') ++end;
            }
            if (*end != ',') break;
        }
        calls.push_back(traced);
    }
    return calls;
}

// Runs the program with the emulator's relay trace on standard error.
RunResult run_traced(const RunOptions& options) {
    std::string before = getenv("WINEDEBUG") != nullptr ? getenv("WINEDEBUG") : "";
    setenv("WINEDEBUG", "+relay", 1);
    RunResult result = run_program(options);
    setenv("WINEDEBUG", before.c_str(), 1);
    return result;
}

// The warning box on the real console program: no owner window, a warning
// icon brought to the foreground, the text and the caption in their places.
TEST(Windows, WarningBoxArguments) {
    if (!running_under_wine() || getenv("POINTREC_NULL_LAUNCHER") == nullptr) {
        GTEST_SKIP() << "the Windows program under Wine only";
    }
    RunOptions options;
    options.input = "1 2 Gate7\n";
    options.null_slot = "output";
    RunResult result = run_traced(options);
    EXPECT_EQ(result.status, 0);
    std::vector<TracedCall> boxes = traced_calls(result.error, "user32.MessageBoxA");
    ASSERT_EQ(boxes.size(), 5U) << "one box per field of the record";
    for (const TracedCall& box : boxes) {
        ASSERT_EQ(box.arguments.size(), 4U) << box.rest;
        EXPECT_EQ(box.arguments[0], 0U) << box.rest;
        EXPECT_EQ(box.arguments[3], 0x10000U | 0x30U) << box.rest;  // MB_SETFOREGROUND | MB_ICONWARNING
        // Text second, caption third, each traced behind its address.
        size_t caption_at = box.rest.find("\"" + plain(WRITE_NULL_CAPTION) + "\"");
        EXPECT_NE(caption_at, std::string::npos) << box.rest;
        EXPECT_LT(box.rest.find(','), caption_at) << box.rest;
    }
    EXPECT_NE(boxes[4].rest.find("\"Gate7\""), std::string::npos) << boxes[4].rest;
    EXPECT_LT(boxes[4].rest.find("\"Gate7\""), boxes[4].rest.find(plain(WRITE_NULL_CAPTION))) << boxes[4].rest;
}

// An input that is no console (a pipe, a file) on the real console
// program: both start-up steps ask for its mode, are refused, and write no
// mode back. The third call asks whether standard error (a pipe here) is a
// console that would show the progress line; it is refused too.
TEST(Windows, NoConsoleModeIsSetOnAnInputThatIsNoConsole) {
    if (!running_under_wine()) GTEST_SKIP() << "the Windows program under Wine only";
    for (bool from_file : {false, true}) {
        const char* input = from_file ? "file" : "pipe";
        InputFile file("1 2 a\n");
        RunOptions options;
        if (from_file) {
            options.input_descriptor = file.descriptor;
        } else {
            options.input = "1 2 a\n";
        }
        RunResult result = run_traced(options);
        EXPECT_EQ(result.status, 0) << input;
        EXPECT_EQ(result.output, record(100000, 200000, "a")) << input;
        std::vector<TracedCall> asked = traced_calls(result.error, "KERNEL32.GetConsoleMode");
        ASSERT_EQ(asked.size(), 3U) << input;
        size_t refused = 0;
        const std::string refusal = ":Ret  KERNEL32.GetConsoleMode() retval=00000000 ";
        for (size_t at = result.error.find(refusal); at != std::string::npos; at = result.error.find(refusal, at + 1)) {
            ++refused;
        }
        EXPECT_EQ(refused, 3U) << input;
        EXPECT_TRUE(traced_calls(result.error, "KERNEL32.SetConsoleMode").empty()) << input;
    }
}

// The console input mode on the real console program: the launcher sets a
// starting mode, types two lines once the program has set its own, then
// Ctrl+C, which only a console with processed input turns into a break.
TEST(Windows, ConsoleModeBitsSetAndCleared) {
    const char* launcher = getenv("POINTREC_CONSOLE_LAUNCHER");
    if (!running_under_wine() || launcher == nullptr) GTEST_SKIP() << "the Windows program under Wine only";
    struct ModeCase {
        const char* start;
        const char* after;
    };
    // Mouse input cleared, window and processed input set, every other bit
    // kept. Each starting mode differs from the program's, whose change the
    // launcher waits for before it types.
    const ModeCase cases[] = {{"1f6", "1ef"}, {"e6", "ef"}, {"17", "f"}};
    InputFile typed("1 2 a\n3 4 b\n");
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::string("starting mode ") + c.start);
        RunOptions options;
        options.close_input = true;
        options.launcher = {launcher, c.start, wine_path(typed.path)};
        RunResult result = run_program(options);
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_EQ(result.output, record(100000, 200000, "a") + record(300000, 400000, "b"));
        // Stopped by the break (STATUS_CONTROL_C_EXIT), not by the launcher's
        // watchdog, nor taken for the end of input: the banner, no summary.
        EXPECT_EQ(result.error, banner() + "console_launcher: status=c000013a mode=" + c.after + "\r\n");
    }
}

}  // namespace
