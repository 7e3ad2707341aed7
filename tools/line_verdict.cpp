// Judging one piece: its fields read as the conversion reads them, the
// reason when one is missing, and the surprises around each field.
#include "tools/line_verdict.h"

#include <cstring>
#include <string_view>

#include "app/line_fields.h"
#include "app/point_record.h"
#include "text/scan.h"
#include "tools/record_text.h"

namespace {

// Turns one piece of input into a verdict: a record, or a reason naming the field that is missing,
// and in either case notes on text that reads differently from how it looks. One call of
// read_line_fields settles what was read; the reason and the notes are then worked out from the
// pointers, result and missing field it returns. Those pointers are compared with and followed
// through the piece's own bytes, so the bytes must stay unchanged while the verdict is built. How
// far the reading got decides which pointers may be followed.
constexpr size_t SHOWN_AT_MOST = 24;  // bytes of a field a note shows

const char* number_name(bool first) { return first ? "first number" : "second number"; }

// The text that stands at position, up to the next blank, shown safely.
std::string found_at(const char* position) {
    // Callers skip blanks first; a position on a blank would give an empty excerpt. Unlike
    // excerpt, the cut at 24 bytes is not marked.
    const char* end = position;
    while (*end != '\0' && !is_blank(*end) && static_cast<size_t>(end - position) < SHOWN_AT_MOST) ++end;
    return quoted_text(std::string_view(position, static_cast<size_t>(end - position)));
}

// Bytes [begin, end) shown safely, cut short with "..." behind the quotes.
std::string excerpt(const char* begin, const char* end) {
    const size_t length = static_cast<size_t>(end - begin);
    // Exactly 24 bytes are shown whole; with 25, the first 24 are shown and "..." follows the
    // closing quote, so the dots can't be taken for input.
    if (length <= SHOWN_AT_MOST) return quoted_text(std::string_view(begin, length));
    return quoted_text(std::string_view(begin, SHOWN_AT_MOST)) + "...";
}

// Words the reason for a number that could not be read. The result separates a number that was
// there but did not fit from no number at all; start may still have blanks in front, end is where
// the reading stopped.
Finding number_fault(bool first, const char* start, const char* end, int32_t result) {
    const std::string field = number_name(first);
    const char* number = skip_blanks(start);
    if (result == READ_OUT_OF_RANGE) {
        int64_t digits = 0;
        // Counts digits only, so a sign or point doesn't add to the length: 81 digits give the
        // length reason, while 30000 has five and falls through to the range reason.
        for (const char* at = number; at < end; ++at) digits += is_digit(*at);
        if (digits > FIXED_POINT_MAX_DIGITS) {
            return {field + ": more than 80 digits", "(" + std::to_string(digits) + ")"};
        }
        // The limits named are those of a 32-bit signed value scaled by 10^5, so this text has to
        // change along with the number of places.
        return {field + ": out of range",
                "(" + quoted_text(std::string_view(number, end - number)) + " is outside -21474.83648 to 21474.83647)"};
    }
    // Has to come before the general case, which would report "+5" merely as no number and hide
    // that the sign is the cause.
    if (*number == '+') return {field + ": a sign other than \"-\"", "(found " + found_at(number) + ")"};
    if (*number == '\0') return {field + ": no number, the line ends", ""};
    return {field + ": no number", "(found " + found_at(number) + ")"};
}

// The pointers followed depend on the missing field: first_end + 1 steps over the one-byte
// separator, which is there only once the reading has got as far as the second number.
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

// Signs are left out on purpose of the test: "10-20" gets the note about a minus taken as a
// separator, while "10--20" does not, as its second minus does belong to the number behind.
bool starts_number(char character) { return is_digit(character) || character == '.'; }

bool is_hex_digit(char character) {
    return is_digit(character) || (character >= 'a' && character <= 'f') || (character >= 'A' && character <= 'F');
}

// The surprises around one number that was read: what ends it, and what
// the separator behind it does to the next field.
void number_surprises(bool first, const char* start, const char* end, char other_separator,
                      std::vector<Finding>& notes) {
    // Taken without its leading blanks, so that the comparison with "0" and the quoted text in the
    // notes hold the number alone.
    const std::string number(skip_blanks(start), end);
    // The four tests below look for different separators, so one number gets at most one note.
    const char separator = *end;
    // Without this return, end[1] would lie behind the terminating NUL.
    if (separator == '\0') return;
    const char next = end[1];
    // For "0x1F" the number read is 0, the separator is "x" and the next field starts at "1F".
    // Only a zero counts, so "10x20" passes as two numbers with an "x" between them.
    if ((separator == 'x' || separator == 'X') && (number == "0" || number == "-0") && is_hex_digit(next)) {
        const char* digits_end = end + 1;
        while (is_hex_digit(*digits_end)) ++digits_end;
        notes.push_back({"a number in hexadecimal", "(\"" + number + std::string(end, digits_end) + "\" reads as " +
                                                        number + ", and \"" + separator +
                                                        "\" as the separator; pointrec reads decimal numbers only)"});
    }
    // end[2] is read only behind a sign, so it is at worst the NUL. Both "1e5" and "1e-5" match.
    if ((separator == 'e' || separator == 'E') &&
        (is_digit(next) || ((next == '-' || next == '+') && is_digit(end[2])))) {
        // Starting at end + 2 is right for both forms: it is behind the first digit in "e5" and on
        // the first digit in "e-5".
        const char* exponent_end = end + 2;
        while (is_digit(*exponent_end)) ++exponent_end;
        notes.push_back({"an exponent", "(\"" + number + std::string(end, exponent_end) + "\" reads as " + number +
                                            ", and \"" + separator +
                                            "\" as the separator; pointrec reads no exponent)"});
    }
    // The other separator tells a decimal comma from a comma-separated line: "3,14 2,5" gets the
    // note, "3,14,name" does not, since commas stand behind both numbers. A number that already
    // has a point can't be meant to go on after a comma.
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

// The empty test must come first, as label[0] needs a character. A single "/" is no mark; substr
// is merely shorter for a one-byte label.
bool opens_with_comment_mark(std::string_view label) {
    return !label.empty() && (label[0] == '#' || label[0] == ';' || label[0] == '%' || label.substr(0, 2) == "//");
}

// The surprises of a label that was read: a number in its place with the
// real label probably behind it, a comment mark, and fields behind it that
// the conversion ignores. One note says what is ignored.
void label_surprises(const LineFields& fields, std::vector<Finding>& notes) {
    const char* label = fields.label;
    const char* label_end = label + fields.label_length;
    // Looked up in the line because the label itself comes without its quotes. A quoted label
    // skips the number and comment-mark tests below.
    const bool quoted = *skip_blanks(fields.second_end + 1) == '"';
    // label_end stands on the closing quote of a quoted label, which must be stepped over or it
    // would show up as ignored text. An unclosed quote has none to skip.
    const char* behind = skip_blanks(label_end + (quoted && *label_end == '"' ? 1 : 0));
    const char* behind_end = behind + std::strlen(behind);
    while (behind_end > behind && is_blank(behind_end[-1])) --behind_end;
    const bool ignored = behind_end > behind;
    const std::string shown_label = excerpt(label, label_end);
    const std::string ignored_part = ignored ? ", and " + excerpt(behind, behind_end) + " behind it is ignored" : "";
    if (!quoted) {
        const char* number_end = nullptr;
        int32_t value = 0;
        // An out-of-range number still counts as a number here; only its end matters, not its
        // value.
        const bool number = read_fixed_point(label, &number_end, FIXED_POINT_PLACES, &value) != READ_NO_DIGITS;
        // "1 2 3 name" comes here: the label is "3" and "name" is ignored. A plain "1 2 3" gets no
        // note, since a number may be a label when nothing follows.
        if (number && number_end == label_end && ignored) {
            notes.push_back(
                {"a further number taken as the label", "(" + shown_label + " is the label" + ignored_part + ")"});
            return;
        }
        // "1,2,3,name" comes here: tokens end at blanks, so the label is "3,name". Requiring the
        // second number's separator again, with something behind it, keeps labels such as "3rd" or
        // "3," out.
        if (number && number_end + 1 < label_end && *number_end == *fields.second_end) {
            notes.push_back({"a further number taken as the label",
                             "(" + shown_label + " is the label: it opens with the number " +
                                 quoted_text(std::string_view(label, static_cast<size_t>(number_end - label))) +
                                 " and the separator " + quoted_text(std::string_view(number_end, 1)) + ignored_part +
                                 ")"});
            return;
        }
        if (opens_with_comment_mark(std::string_view(label, static_cast<size_t>(fields.label_length)))) {
            notes.push_back({"a comment mark as the label",
                             "(" + shown_label + " is the label" + ignored_part + "; pointrec reads no comments)"});
            return;
        }
    }
    if (ignored) {
        notes.push_back({"fields behind the label ignored",
                         "(" + excerpt(behind, behind_end) + ", behind the label " + shown_label + ")"});
    }
}

// Gathers notes in the order of the line: the piece as a whole, then first number, second number
// and label, each only if it was read.
std::vector<Finding> surprises(const Piece& piece, const LineFields& fields) {
    std::vector<Finding> notes;
    const char* line = piece.bytes.c_str();
    if (piece.line_number == 1 && piece.piece_number == 1 && piece.bytes.rfind("\xef\xbb\xbf", 0) == 0) {
        notes.push_back({"a byte-order mark", "(the input opens with the UTF-8 mark EF BB BF, read as text)"});
    }
    // Searches the whole string, NULs included, whereas the reading through c_str() stops at the
    // first one.
    size_t nul = piece.bytes.find('\0');
    if (nul != std::string::npos) {
        notes.push_back({"a NUL byte", "(at character " + std::to_string(nul + 1) + ": the line's text ends there)"});
    }
    if (piece.cut) {
        notes.push_back({"a line cut into pieces", "(the line is longer than 1023 characters; this is its piece " +
                                                       std::to_string(piece.piece_number) + ", read on its own)"});
    }
    // A missing separator or label behind the second number means that the number itself was read,
    // so second_end may be followed.
    const bool second_read = fields.missing == LineField::none || fields.missing == LineField::second_separator ||
                             fields.missing == LineField::label;
    const bool first_read = second_read || fields.missing == LineField::second_number;
    // With no second number the separator counts as NUL, which is not a comma, so the first number
    // can still get the decimal comma note.
    char second_separator = second_read ? *fields.second_end : '\0';
    if (first_read) number_surprises(true, line, fields.first_end, second_separator, notes);
    if (second_read) number_surprises(false, fields.first_end + 1, fields.second_end, *fields.first_end, notes);
    if (fields.missing == LineField::none) label_surprises(fields, notes);
    return notes;
}

// A word (a letter, or a byte of a UTF-8 letter, maybe in double quotes)
// stands where the first number belongs.
bool word_where_number_belongs(const Piece& piece, const LineFields& fields) {
    if (fields.missing != LineField::first_number) return false;
    const char* at = piece.bytes.c_str();
    // The mark's bytes are all 0x80 or above and would otherwise pass for a letter, making a first
    // line that merely starts with the mark look like words.
    if (piece.line_number == 1 && piece.piece_number == 1 && piece.bytes.rfind("\xef\xbb\xbf", 0) == 0) at += 3;
    at = skip_blanks(at);
    if (*at == '"') ++at;
    // Where char is signed, bytes from 0x80 up are negative, and the last comparison would never
    // hold without the cast.
    const unsigned char first = static_cast<unsigned char>(*at);
    return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first >= 0x80;
}

}  // namespace

Verdict judge(const Piece& piece) {
    const char* line = piece.bytes.c_str();
    LineFields fields = read_line_fields(line);
    Verdict verdict;
    // Done before the test for a missing field, so a failed line keeps its notes, which often
    // explain the failure.
    verdict.notes = surprises(piece, fields);
    if (fields.missing != LineField::none) {
        verdict.reason = fault_of(fields, line);
        verdict.header_words = word_where_number_belongs(piece, fields);
        return verdict;
    }
    verdict.converted = true;
    verdict.record = shown_record(fields.first_value, fields.second_value,
                                  std::string_view(fields.label, static_cast<size_t>(fields.label_length)));
    return verdict;
}

Finding header_note() { return {"looks like a header", "(words where the numbers belong, and line 2 makes a record)"}; }

// Details bring their own parentheses; an empty one adds no trailing space.
std::string with_detail(const Finding& finding) {
    return finding.detail.empty() ? finding.kind : finding.kind + " " + finding.detail;
}
