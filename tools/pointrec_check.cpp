// pointrec-check: says for each line of its input whether pointrec makes a
// record of it and, when not, why, with the usual surprises named. The
// lines are cut and read by the program's own code, so the verdict is the
// program's.
//
//   pointrec-check [--all | --counts] [FILE]...
//
// Exit status 0 when every non-empty line makes a record, 1 when some do
// not, 2 for a wrong argument or a failed read.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/point_record.h"
#include "text/line_scan.h"
#include "tools/line_verdict.h"
#include "tools/options.h"
#include "tools/record_text.h"
#include "tools/tool_io.h"

namespace {

constexpr const char* PROGRAM = "pointrec-check";

constexpr const char* USAGE =
    "Usage: pointrec-check [OPTION]... [FILE]...\n"
    "Says for each line of each FILE that pointrec skips why it makes no record,\n"
    "and names surprises such as an exponent, a number in hexadecimal, a '+' sign,\n"
    "a decimal comma, a minus taken as a separator, a number or a comment mark\n"
    "taken as the label, fields behind the label, a header line, a byte-order\n"
    "mark, a line cut into pieces or input that looks binary. With no FILE, or\n"
    "for -, it reads standard input; with several, each line it prints opens\n"
    "with the file's name.\n"
    "\n"
    "  -a, --all      also show what each converted line became\n"
    "  -c, --counts   show only a count per verdict and per surprise\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every non-empty line makes a record, 1 when some do not,\n"
    "2 for a wrong argument or when an input cannot be read or standard output\n"
    "cannot be written.\n";

enum class Mode { skipped_and_surprises, all, counts };

// The first bytes of a stream, counted for the note of binary input: NUL,
// the other control bytes but tab, LF and CR, and DEL.
struct BinaryScan {
    static constexpr uint32_t LOOKED_AT = 8192;
    uint32_t seen = 0;
    uint32_t control = 0;
    bool decided = false;

    void take(const char* bytes, size_t count) {
        for (size_t at = 0; at < count && seen < LOOKED_AT; ++at, ++seen) {
            const unsigned char byte = static_cast<unsigned char>(bytes[at]);
            control += (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f;
        }
    }

    // True once, when the stream is found to look binary: when its first
    // 8 KiB are in, or at its end (the figures so do not hang on the reads).
    bool looks_binary_now(bool ended) {
        if (decided || (seen < LOOKED_AT && !ended)) return false;
        decided = true;
        return seen > 0 && uint64_t{control} * 10 >= seen;
    }

    // Undecided, and a tenth or more of the bytes so far are control bytes:
    // verdicts wait, so that the note comes before them.
    bool may_look_binary() const { return !decided && uint64_t{control} * 10 >= seen; }
};

// The checker of one stream: its verdicts, counts and the first line held
// until the second tells whether it looks like a header.
struct StreamChecker {
    Mode mode;
    std::string prefix;  // the file's name and ":" when several are read
    bool all_converted = true;
    std::map<std::string, uint64_t> counts;
    std::vector<std::string> count_order;  // the kinds in the order first met
    bool holding_first = false;
    Piece first_piece;
    Verdict first_verdict;
    std::string out;

    void count(const std::string& kind) {
        if (counts[kind]++ == 0) count_order.push_back(kind);
    }

    void show(const Piece& piece, const Verdict& verdict) {
        all_converted &= verdict.converted;
        if (mode == Mode::counts) {
            count(verdict.converted ? "record" : "no record, " + verdict.reason.kind);
            for (const Finding& note : verdict.notes) count("note, " + note.kind);
            return;
        }
        if (mode != Mode::all && verdict.converted && verdict.notes.empty()) return;
        out += prefix + "line " + std::to_string(piece.line_number);
        if (piece.cut) out += ", piece " + std::to_string(piece.piece_number);
        out += verdict.converted ? ": record " + verdict.record : ": no record, " + with_detail(verdict.reason);
        for (const Finding& note : verdict.notes) out += "; note, " + with_detail(note);
        out += ": " + quoted_text(piece.bytes) + "\n";
    }

    void take(const Piece& piece) {
        if (holding_first) {
            // What follows a first line of exactly one full piece is an empty piece of it.
            if (piece.line_number == 1) return;
            holding_first = false;
            Verdict second;
            if (!piece.bytes.empty()) second = judge(piece);
            if (second.converted) first_verdict.notes.push_back(header_note());
            show(first_piece, first_verdict);
            if (!piece.bytes.empty()) show(piece, second);
            return;
        }
        if (piece.bytes.empty()) return;  // an empty line is no line of data
        Verdict verdict = judge(piece);
        if (piece.line_number == 1 && !piece.cut && verdict.header_words) {
            holding_first = true;
            first_piece = piece;
            first_verdict = std::move(verdict);
            return;
        }
        show(piece, verdict);
    }

    void finish() {
        if (holding_first) show(first_piece, first_verdict);
        holding_first = false;
        if (mode != Mode::counts) return;
        for (const std::string& kind : count_order) {
            char number[32];
            std::snprintf(number, sizeof number, "%10llu  ", static_cast<unsigned long long>(counts.at(kind)));
            out += prefix + number + kind + "\n";
        }
    }
};

// A full piece is held back until the piece behind it tells whether the
// line goes on: a line of exactly one piece leaves an empty piece behind it.
struct PieceQueue {
    bool holding = false;
    Piece held;

    void pass(StreamChecker& checker, Piece piece, bool full) {
        if (holding) {
            if (held.piece_number == 1) held.cut = !piece.bytes.empty();
            checker.take(held);
            holding = false;
        }
        if (full) {
            held = std::move(piece);
            holding = true;
        } else {
            checker.take(piece);
        }
    }
};

bool write_out(StreamChecker& checker) {
    if (write_standard_output(checker.out)) {
        checker.out.clear();
        return true;
    }
    report_system_failure(PROGRAM, "writing standard output");
    return false;
}

// The note of binary input goes to standard error, in front of the verdicts
// held back for it; --counts counts it instead.
void note_binary(StreamChecker& checker, const InputFile& file, const BinaryScan& scan) {
    if (checker.mode == Mode::counts) {
        checker.count("note, looks binary");
        return;
    }
    std::fprintf(stderr, "%s: %s: note, looks binary (%u of the first %u bytes are NUL or other control bytes)\n",
                 PROGRAM, named_in_message(file).c_str(), scan.control, scan.seen);
}

enum class StreamEnd { read_whole, read_failed, write_failed };

// Cuts a stream into lines and pieces with the program's own step. The
// first read that returns nothing ends the stream: a terminal's end of
// input is not waited for twice.
StreamEnd check_stream(StreamChecker& checker, const InputFile& file, bool already_ended) {
    std::vector<char> buffer(64 * 1024);
    char line[LINE_CAPACITY];
    LinePiece taking = {0, false};
    uint64_t line_number = 1;
    uint32_t piece_number = 1;
    PieceQueue queue;
    BinaryScan scan;
    for (;;) {
        long count = already_ended ? 0 : read_input(file, buffer.data(), buffer.size());
        if (count < 0) {
            if (!write_out(checker)) return StreamEnd::write_failed;
            report_system_failure(PROGRAM, "reading " + named_in_message(file));
            return StreamEnd::read_failed;
        }
        scan.take(buffer.data(), static_cast<size_t>(count));
        if (scan.looks_binary_now(count == 0)) note_binary(checker, file, scan);
        if (count == 0) break;
        for (long at = 0; at < count;) {
            at +=
                take_line_bytes(taking, line, LINE_CAPACITY - 1, buffer.data() + at, static_cast<uint32_t>(count - at));
            if (!taking.complete) continue;
            // A piece ends at its LF or, full, in front of the next byte.
            const bool full = buffer[at - 1] != '\n';
            queue.pass(checker, {line_number, piece_number, piece_number > 1, std::string(line, taking.length)}, full);
            if (full) {
                ++piece_number;
            } else {
                ++line_number;
                piece_number = 1;
            }
            taking = {0, false};
        }
        if (!scan.may_look_binary() && !write_out(checker)) return StreamEnd::write_failed;
    }
    queue.pass(checker, {line_number, piece_number, piece_number > 1, std::string(line, taking.length)}, false);
    checker.finish();
    return write_out(checker) ? StreamEnd::read_whole : StreamEnd::write_failed;
}

enum Option { ALL, COUNTS, HELP, VERSION };

const std::vector<OptionSpec> OPTIONS = {
    {ALL, 'a', "all", false}, {COUNTS, 'c', "counts", false}, {HELP, 0, "help", false}, {VERSION, 0, "version", false}};

int wrong_arguments(const std::string& error) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", PROGRAM, error.c_str(), PROGRAM);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ParsedArguments arguments = parse_arguments(argc, argv, OPTIONS);
    if (!arguments.error.empty()) return wrong_arguments(arguments.error);
    Mode mode = Mode::skipped_and_surprises;
    std::string mode_name;
    for (const GivenOption& option : arguments.options) {
        if (option.id == HELP) {
            std::fputs(USAGE, stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
        if (option.id == VERSION) {
            std::printf("%s (pointrec) %s\n", PROGRAM, POINTREC_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
        const Mode chosen = option.id == ALL ? Mode::all : Mode::counts;
        if (mode != Mode::skipped_and_surprises && mode != chosen) {
            return wrong_arguments(option.name + " does not go with " + mode_name);
        }
        mode = chosen;
        mode_name = option.name;
    }
    use_binary_standard_streams();
    std::vector<std::string>& names = arguments.operands;
    if (names.empty()) names.push_back("-");
    bool failed = false;
    bool all_converted = true;
    bool standard_input_ended = false;
    for (const std::string& name : names) {
        InputFile file;
        if (!open_input(name, &file)) {
            report_system_failure(PROGRAM, "opening " + name);
            failed = true;
            continue;
        }
        StreamChecker checker{mode, names.size() > 1 ? shown_name(file) + ":" : ""};
        StreamEnd end = check_stream(checker, file, file.standard_input && standard_input_ended);
        standard_input_ended |= file.standard_input;
        close_input(file);
        if (end == StreamEnd::write_failed) return 2;
        failed |= end == StreamEnd::read_failed;
        all_converted &= checker.all_converted;
    }
    return failed ? 2 : all_converted ? 0 : 1;
}
