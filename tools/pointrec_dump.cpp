// pointrec-dump: prints a point record stream as it arrives, one line per
// record, and says where a stream is truncated or malformed.
//
//   pointrec-dump [--text | --csv | --json] [FILE]...
//
// Each line: the first value, the second value (five decimal places) and the
// label in double quotes, with backslash, double quote, control bytes and
// bytes 0x7F to 0xFF written as escapes; with --text, a line that pointrec
// converts back into the same record; with --csv a CSV row, with --json a
// JSON object. Exit status 0 for sound streams, 1 at a stream's first fault
// (after the records before it) or a failed transfer, 2 for a wrong argument.
#include <cstdio>
#include <string>
#include <vector>

#include "app/point_record.h"
#include "tools/options.h"
#include "tools/record_stream.h"
#include "tools/record_text.h"
#include "tools/tool_io.h"

namespace {

constexpr const char* PROGRAM = "pointrec-dump";

constexpr const char* USAGE =
    "Usage: pointrec-dump [OPTION]... [FILE]...\n"
    "Prints each point record of each FILE on a line of its own, as it arrives.\n"
    "With no FILE, or for -, it reads standard input; with several, each line\n"
    "opens with the file's name.\n"
    "\n"
    "  -t, --text     print each record as an input line that pointrec converts\n"
    "                 back into the same record (a label that allows none is\n"
    "                 shown on a line pointrec skips, and the status is 1)\n"
    "      --csv      print CSV: a header row first,second,label, then a row per\n"
    "                 record (with several files, a first column file)\n"
    "      --json     print one JSON object per record, with first, second and\n"
    "                 label (and file, with several files)\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 for sound streams, 1 at a stream's first fault or when a\n"
    "transfer fails, 2 for a wrong argument.\n";

enum class Form { shown, text, csv, json };

struct Settings {
    Form form = Form::shown;
    bool several = false;  // several files: each record names its own
};

// The line for one record; false when --text cannot give the record back.
bool record_line(const Settings& settings, const InputFile& file, uint64_t number, const StreamRecord& record,
                 std::string* out) {
    const std::string first = fixed_point_text(record.first_value);
    const std::string second = fixed_point_text(record.second_value);
    switch (settings.form) {
        case Form::shown:
            *out += (settings.several ? shown_name(file) + ":" : "") +
                    shown_record(record.first_value, record.second_value, record.label) + "\n";
            return true;
        case Form::csv:
            *out += (settings.several ? csv_field(shown_name(file)) + "," : "") + first + "," + second + "," +
                    csv_field(record.label) + "\n";
            return true;
        case Form::json:
            *out += "{" + (settings.several ? "\"file\": " + json_string(shown_name(file)) + ", " : "") +
                    "\"first\": " + first + ", \"second\": " + second + ", \"label\": " + json_string(record.label) +
                    "}\n";
            return true;
        case Form::text: break;
    }
    std::string line;
    if (record_as_line(record.first_value, record.second_value, record.label, &line)) {
        *out += line + "\n";
        return true;
    }
    // No number opens this line, so pointrec skips it; cut (and marked so)
    // to one piece of a line, lest pointrec take a later piece for a line.
    const std::string where = settings.several ? shown_name(file) + ": " : "";
    std::string comment =
        "# " + where + "record " + std::to_string(number) +
        " has a label no input line gives back: " + shown_record(record.first_value, record.second_value, record.label);
    const size_t piece = LINE_CAPACITY - 1;
    if (comment.size() > piece) comment = comment.substr(0, piece - 3) + "...";
    *out += comment + "\n";
    std::fprintf(stderr, "%s: %srecord %llu: its label cannot be written as an input line\n", PROGRAM, where.c_str(),
                 static_cast<unsigned long long>(number));
    return false;
}

enum class StreamEnd { sound, faulty, write_failed };

// One stream, read as it arrives; the records a read completes go out
// before the next wait for input.
StreamEnd dump_stream(const Settings& settings, const InputFile& file, bool already_ended) {
    RecordStream stream;
    std::vector<StreamRecord> records;
    std::vector<unsigned char> buffer(64 * 1024);
    bool every_record_given_back = true;
    // A stream named on the command line is named in its messages.
    const std::string where = file.standard_input && !settings.several ? "" : named_in_message(file) + ": ";
    for (;;) {
        long count = already_ended ? 0 : read_input(file, buffer.data(), buffer.size());
        if (count < 0) {
            report_system_failure(PROGRAM, "reading " + named_in_message(file));
            return StreamEnd::faulty;
        }
        bool sound = count == 0 ? end_record_stream(stream)
                                : take_record_bytes(stream, buffer.data(), static_cast<size_t>(count), records);
        std::string out;
        uint64_t number = stream.record_number - records.size();
        for (const StreamRecord& record : records)
            every_record_given_back &= record_line(settings, file, number++, record, &out);
        records.clear();
        if (!write_standard_output(out)) {
            report_system_failure(PROGRAM, "writing standard output");
            return StreamEnd::write_failed;
        }
        if (!sound) {
            std::fprintf(stderr, "%s: %s%s\n", PROGRAM, where.c_str(), stream.fault.c_str());
            return StreamEnd::faulty;
        }
        if (count == 0) return every_record_given_back ? StreamEnd::sound : StreamEnd::faulty;
    }
}

enum Option { TEXT, CSV, JSON, HELP, VERSION };

const std::vector<OptionSpec> OPTIONS = {{TEXT, 't', "text", false},
                                         {CSV, 0, "csv", false},
                                         {JSON, 0, "json", false},
                                         {HELP, 0, "help", false},
                                         {VERSION, 0, "version", false}};

int wrong_arguments(const std::string& error) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", PROGRAM, error.c_str(), PROGRAM);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ParsedArguments arguments = parse_arguments(argc, argv, OPTIONS);
    if (!arguments.error.empty()) return wrong_arguments(arguments.error);
    Settings settings;
    std::string form_name;
    for (const GivenOption& option : arguments.options) {
        if (option.id == HELP) {
            std::fputs(USAGE, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (option.id == VERSION) {
            std::printf("%s (pointrec) %s\n", PROGRAM, POINTREC_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        const Form chosen = option.id == TEXT ? Form::text : option.id == CSV ? Form::csv : Form::json;
        if (settings.form != Form::shown && settings.form != chosen) {
            return wrong_arguments(option.name + " does not go with " + form_name);
        }
        settings.form = chosen;
        form_name = option.name;
    }
    use_binary_standard_streams();
    std::vector<std::string>& names = arguments.operands;
    if (names.empty()) names.push_back("-");
    settings.several = names.size() > 1;
    if (settings.form == Form::csv) {
        // The header row goes out at once, before the first wait for input.
        if (!write_standard_output(settings.several ? "file,first,second,label\n" : "first,second,label\n")) {
            report_system_failure(PROGRAM, "writing standard output");
            return 1;
        }
    }
    bool faulty = false;
    bool standard_input_ended = false;
    for (const std::string& name : names) {
        InputFile file;
        if (!open_input(name, &file)) {
            report_system_failure(PROGRAM, "opening " + name);
            faulty = true;
            continue;
        }
        StreamEnd end = dump_stream(settings, file, file.standard_input && standard_input_ended);
        standard_input_ended |= file.standard_input;
        close_input(file);
        if (end == StreamEnd::write_failed) return 1;
        faulty |= end == StreamEnd::faulty;
    }
    return faulty ? 1 : 0;
}
