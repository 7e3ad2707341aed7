// pointrec-check: says for each line of its input whether pointrec makes a
// record of it and, when not, why, with the usual surprises named. The
// lines are cut and read by the program's own code, so the verdict is the
// program's.
//
//   pointrec-check [--all | --counts] < input.txt
//
// Exit status 0 when every non-empty line makes a record, 1 when some do
// not, 2 for a wrong argument or a failed read.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/line_fields.h"
#include "app/point_record.h"
#include "text/line_scan.h"
#include "text/scan.h"
#include "tools/record_text.h"
#include "tools/tool_io.h"

namespace {

constexpr const char* PROGRAM = "pointrec-check";

constexpr const char* USAGE =
    "Usage: pointrec-check [--all | --counts] < input.txt\n"
    "Says for each line of standard input that pointrec skips why it makes no record,\n"
    "and names surprises such as an exponent, a '+' sign, a decimal comma, a minus\n"
    "taken as a separator, a byte-order mark or a line cut into pieces.\n"
    "\n"
    "  -a, --all      also show what each converted line became\n"
    "  -c, --counts   show only a count per verdict and per surprise\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every non-empty line makes a record, 1 when some do not,\n"
    "2 for a wrong argument or when standard input cannot be read or standard\n"
    "output cannot be written.\n";

enum class Mode { skipped_and_surprises, all, counts };

// A finding: the words a count groups by, and what this line adds to them.
struct Finding {
    std::string kind;
    std::string detail;
};

// One piece of input as the program reads it: a line, or a part of a long one.
struct Piece {
    uint64_t line_number;
    uint32_t piece_number;  // from 1
    bool cut;               // the line is longer than one piece
    std::string bytes;      // as the program holds it, NULs included
};

struct Verdict {
    bool converted = false;
    Finding reason;  // when not converted
    std::string record;
    std::vector<Finding> notes;
};

const char* number_name(bool first) { return first ? "first number" : "second number"; }

// The text that stands at position, up to the next blank, shown safely.
std::string found_at(const char* position) {
    const char* end = position;
    while (*end != '\0' && !is_blank(*end) && end - position < 24) ++end;
    return quoted_text(std::string_view(position, static_cast<size_t>(end - position)));
}

Finding number_fault(bool first, const char* start, const char* end, int32_t result) {
    const std::string field = number_name(first);
    const char* number = skip_blanks(start);
    if (result == READ_OUT_OF_RANGE) {
        int64_t digits = 0;
        for (const char* at = number; at < end; ++at) digits += is_digit(*at);
        if (digits > FIXED_POINT_MAX_DIGITS) {
            return {field + ": more than 80 digits", "(" + std::to_string(digits) + ")"};
        }
        return {field + ": out of range",
                "(" + quoted_text(std::string_view(number, end - number)) + " is outside -21474.83648 to 21474.83647)"};
    }
    if (*number == '+') return {field + ": a sign other than \"-\"", "(found " + found_at(number) + ")"};
    if (*number == '\0') return {field + ": no number, the line ends", ""};
    return {field + ": no number", "(found " + found_at(number) + ")"};
}

Finding fault_of(const LineFields& fields, const char* line) {
    switch (fields.missing) {
        case LineField::first_number: return number_fault(true, line, fields.first_end, fields.number_result);
        case LineField::first_separator: return {"no separator: the line ends with the first number", ""};
        case LineField::second_number:
            return number_fault(false, fields.first_end + 1, fields.second_end, fields.number_result);
        case LineField::second_separator: return {"no separator: the line ends with the second number", ""};
        case LineField::label: return {"no label: nothing but blanks behind the second number's separator", ""};
        case LineField::none: break;
    }
    return {"", ""};
}

bool starts_number(char character) { return is_digit(character) || character == '.'; }

// The surprises around one number that was read: what ends it, and what
// the separator behind it does to the next field.
void number_surprises(bool first, const char* start, const char* end, char other_separator,
                      std::vector<Finding>& notes) {
    const std::string number(skip_blanks(start), end);
    const char separator = *end;
    if (separator == '\0') return;
    const char next = end[1];
    if ((separator == 'e' || separator == 'E') &&
        (is_digit(next) || ((next == '-' || next == '+') && is_digit(end[2])))) {
        const char* exponent_end = end + 2;
        while (is_digit(*exponent_end)) ++exponent_end;
        notes.push_back({"an exponent", "(\"" + number + std::string(end, exponent_end) + "\" reads as " + number +
                                            ", and \"" + separator +
                                            "\" as the separator; pointrec reads no exponent)"});
    }
    if (separator == ',' && is_digit(next) && number.find('.') == std::string::npos && other_separator != ',') {
        notes.push_back({"a decimal comma", "(\"" + number + "," + next + "...\" reads as " + number +
                                                ", and \",\" as the separator; the decimal point is \".\")"});
    }
    if ((separator == '-' || separator == '+') && starts_number(next)) {
        notes.push_back({std::string(separator == '-' ? "a minus" : "a plus") + " taken as a separator",
                         std::string("(the \"") + separator + "\" right behind the " + number_name(first) +
                             " is its separator, not a sign of what follows)"});
    }
}

std::vector<Finding> surprises(const Piece& piece, const LineFields& fields) {
    std::vector<Finding> notes;
    const char* line = piece.bytes.c_str();
    if (piece.line_number == 1 && piece.piece_number == 1 && piece.bytes.rfind("\xef\xbb\xbf", 0) == 0) {
        notes.push_back({"a byte-order mark", "(the input opens with the UTF-8 mark EF BB BF, read as text)"});
    }
    size_t nul = piece.bytes.find('\0');
    if (nul != std::string::npos) {
        notes.push_back({"a NUL byte", "(at character " + std::to_string(nul + 1) + ": the line's text ends there)"});
    }
    if (piece.cut) {
        notes.push_back({"a line cut into pieces", "(the line is longer than 1023 characters; this is its piece " +
                                                       std::to_string(piece.piece_number) + ", read on its own)"});
    }
    const bool second_read = fields.missing == LineField::none || fields.missing == LineField::second_separator ||
                             fields.missing == LineField::label;
    const bool first_read = second_read || fields.missing == LineField::second_number;
    char second_separator = second_read ? *fields.second_end : '\0';
    if (first_read) number_surprises(true, line, fields.first_end, second_separator, notes);
    if (second_read) number_surprises(false, fields.first_end + 1, fields.second_end, *fields.first_end, notes);
    return notes;
}

Verdict judge(const Piece& piece) {
    const char* line = piece.bytes.c_str();
    LineFields fields = read_line_fields(line);
    Verdict verdict;
    verdict.notes = surprises(piece, fields);
    if (fields.missing != LineField::none) {
        verdict.reason = fault_of(fields, line);
        return verdict;
    }
    verdict.converted = true;
    verdict.record = shown_record(fields.first_value, fields.second_value,
                                  std::string_view(fields.label, static_cast<size_t>(fields.label_length)));
    return verdict;
}

std::string with_detail(const Finding& finding) {
    return finding.detail.empty() ? finding.kind : finding.kind + " " + finding.detail;
}

std::string report_line(const Piece& piece, const Verdict& verdict) {
    std::string out = "line " + std::to_string(piece.line_number);
    if (piece.cut) out += ", piece " + std::to_string(piece.piece_number);
    out += verdict.converted ? ": record " + verdict.record : ": no record, " + with_detail(verdict.reason);
    for (const Finding& note : verdict.notes) out += "; note, " + with_detail(note);
    return out + ": " + quoted_text(piece.bytes) + "\n";
}

struct Checker {
    Mode mode;
    bool all_converted = true;
    std::map<std::string, uint64_t> counts;
    std::vector<std::string> count_order;  // the kinds in the order first met
    std::string out;

    void count(const std::string& kind) {
        if (counts[kind]++ == 0) count_order.push_back(kind);
    }

    void take(const Piece& piece) {
        if (piece.bytes.empty()) return;  // an empty line is no line of data
        Verdict verdict = judge(piece);
        all_converted &= verdict.converted;
        if (mode == Mode::counts) {
            count(verdict.converted ? "record" : "no record, " + verdict.reason.kind);
            for (const Finding& note : verdict.notes) count("note, " + note.kind);
            return;
        }
        if (mode == Mode::all || !verdict.converted || !verdict.notes.empty()) out += report_line(piece, verdict);
    }

    std::string counts_text() const {
        std::string text;
        for (const std::string& kind : count_order) {
            char number[32];
            std::snprintf(number, sizeof number, "%10llu  ", static_cast<unsigned long long>(counts.at(kind)));
            text += number + kind + "\n";
        }
        return text;
    }
};

// A full piece is held back until the piece behind it tells whether the
// line goes on: a line of exactly one piece leaves an empty piece behind it.
struct PieceQueue {
    bool holding = false;
    Piece held;

    void pass(Checker& checker, Piece piece, bool full) {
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

bool write_out(Checker& checker) {
    if (write_standard_output(checker.out)) {
        checker.out.clear();
        return true;
    }
    report_system_failure(PROGRAM, "writing standard output");
    return false;
}

// Cuts standard input into lines and pieces with the program's own step.
int check(Checker& checker) {
    std::vector<char> buffer(64 * 1024);
    char line[LINE_CAPACITY];
    LinePiece taking = {0, false};
    uint64_t line_number = 1;
    uint32_t piece_number = 1;
    PieceQueue queue;
    for (;;) {
        long count = read_standard_input(buffer.data(), buffer.size());
        if (count < 0) {
            write_out(checker);
            report_system_failure(PROGRAM, "reading standard input");
            return 2;
        }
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
        if (!write_out(checker)) return 2;
    }
    queue.pass(checker, {line_number, piece_number, piece_number > 1, std::string(line, taking.length)}, false);
    if (checker.mode == Mode::counts) checker.out = checker.counts_text();
    if (!write_out(checker)) return 2;
    return checker.all_converted ? 0 : 1;
}

// The mode an option asks for; false for no option of the checker's.
bool mode_of(std::string_view argument, Mode* mode) {
    if (argument == "-a" || argument == "--all") {
        *mode = Mode::all;
    } else if (argument == "-c" || argument == "--counts") {
        *mode = Mode::counts;
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Checker checker{Mode::skipped_and_surprises};
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help") {
            std::fputs(USAGE, stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
        if (argument == "--version") {
            std::printf("%s (pointrec) %s\n", PROGRAM, POINTREC_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
        Mode chosen = Mode::skipped_and_surprises;
        const char* wrong = !mode_of(argument, &chosen) ? "unknown argument"
                            : checker.mode != Mode::skipped_and_surprises && checker.mode != chosen
                                ? "conflicting argument"
                                : nullptr;
        if (wrong != nullptr) {
            std::fprintf(stderr, "%s: %s '%s'\n%s", PROGRAM, wrong, argv[i], USAGE);
            return 2;
        }
        checker.mode = chosen;
    }
    use_binary_standard_streams();
    return check(checker);
}
