// pointrec-dump: prints a point record stream as it arrives, one line per
// record, and says where a stream is truncated or malformed.
//
//   pointrec-dump [--text] < records.bin
//
// Each line: the first value, the second value (five decimal places) and the
// label in double quotes, with backslash, double quote, control bytes and
// bytes 0x7F to 0xFF written as escapes; with --text, a line that pointrec
// converts back into the same record. Exit status 0 for a sound stream, 1 at
// the first fault (after the records before it) or a failed transfer, 2 for
// a wrong argument.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/point_record.h"
#include "tools/record_stream.h"
#include "tools/record_text.h"
#include "tools/tool_io.h"

namespace {

constexpr const char* PROGRAM = "pointrec-dump";

constexpr const char* USAGE =
    "Usage: pointrec-dump [--text] < records.bin\n"
    "Prints each point record of standard input on a line of its own, as it arrives.\n"
    "\n"
    "  -t, --text     print each record as an input line that pointrec converts\n"
    "                 back into the same record (a label that allows none is\n"
    "                 shown on a line pointrec skips, and the status is 1)\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 for a sound stream, 1 at its first fault or when a transfer\n"
    "fails, 2 for a wrong argument.\n";

struct Options {
    bool text = false;
};

// The line for one record; false when --text cannot give the record back.
bool record_line(const Options& options, uint64_t number, const StreamRecord& record, std::string* out) {
    std::string shown = shown_record(record.first_value, record.second_value, record.label);
    if (!options.text) {
        *out += shown + "\n";
        return true;
    }
    std::string line;
    if (record_as_line(record.first_value, record.second_value, record.label, &line)) {
        *out += line + "\n";
        return true;
    }
    // No number opens this line, so pointrec skips it; cut (and marked so)
    // to one piece of a line, lest pointrec take a later piece for a line.
    std::string comment = "# record " + std::to_string(number) + " has a label no input line gives back: " + shown;
    const size_t piece = LINE_CAPACITY - 1;
    if (comment.size() > piece) comment = comment.substr(0, piece - 3) + "...";
    *out += comment + "\n";
    std::fprintf(stderr, "%s: record %llu: its label cannot be written as an input line\n", PROGRAM,
                 static_cast<unsigned long long>(number));
    return false;
}

int dump(const Options& options) {
    RecordStream stream;
    std::vector<StreamRecord> records;
    std::vector<unsigned char> buffer(64 * 1024);
    bool every_record_given_back = true;
    for (;;) {
        long count = read_standard_input(buffer.data(), buffer.size());
        if (count < 0) {
            report_system_failure(PROGRAM, "reading standard input");
            return 1;
        }
        bool sound = count == 0 ? end_record_stream(stream)
                                : take_record_bytes(stream, buffer.data(), static_cast<size_t>(count), records);
        // What the bytes completed goes out before the next wait for input.
        std::string out;
        uint64_t number = stream.record_number - records.size();
        for (const StreamRecord& record : records)
            every_record_given_back &= record_line(options, number++, record, &out);
        records.clear();
        if (!write_standard_output(out)) {
            report_system_failure(PROGRAM, "writing standard output");
            return 1;
        }
        if (!sound) {
            std::fprintf(stderr, "%s: %s\n", PROGRAM, stream.fault.c_str());
            return 1;
        }
        if (count == 0) return every_record_given_back ? 0 : 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s (pointrec) %s\n", PROGRAM, POINTREC_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argv[i], "-t") == 0 || std::strcmp(argv[i], "--text") == 0) {
            options.text = true;
            continue;
        }
        std::fprintf(stderr, "%s: unknown argument '%s'\n%s", PROGRAM, argv[i], USAGE);
        return 2;
    }
    use_binary_standard_streams();
    return dump(options);
}
