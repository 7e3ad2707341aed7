// Which field keeps a line from making a record, with the scanner's result
// and the numbers' ends: what the line checker explains a line by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/line_fields.h"
#include "text/scan.h"

namespace {

struct FieldCase {
    std::string line;
    LineField missing;
    int32_t number_result;
    int first_end;  // offset of the first number's end, -1 when not reached
    int second_end;
};

int offset(const std::string& line, const char* position) {
    return position == nullptr ? -1 : static_cast<int>(position - line.c_str());
}

TEST(LineFields, NameTheFirstFieldThatDoesNotRead) {
    const int none = -1;
    const FieldCase cases[] = {
        {"12.5,-3.25,Gate7", LineField::none, READ_OK, 4, 10},
        {"", LineField::first_number, READ_NO_DIGITS, 0, none},
        {"  x 1 2", LineField::first_number, READ_NO_DIGITS, 2, none},
        {"+1 2 x", LineField::first_number, READ_NO_DIGITS, 0, none},
        {"21474.836475 0 x", LineField::first_number, READ_OUT_OF_RANGE, 12, none},
        {"0." + std::string(80, '0') + " 1 x", LineField::first_number, READ_OUT_OF_RANGE, 82, none},
        {"7", LineField::first_separator, READ_OK, 1, none},
        {"1,,2 x", LineField::second_number, READ_NO_DIGITS, 1, 2},
        {"1 +2 x", LineField::second_number, READ_NO_DIGITS, 1, 2},
        {"1 -21474.836485 x", LineField::second_number, READ_OUT_OF_RANGE, 1, 15},
        {"1 2", LineField::second_separator, READ_OK, 1, 3},
        {"1 2 ", LineField::label, READ_OK, 1, 3},
        {"1 2 \t  ", LineField::label, READ_OK, 1, 3},
        // A NUL ends the line's text, whatever stands behind it.
        {std::string("1 2 \0x", 6), LineField::label, READ_OK, 1, 3},
        {"1 2\"", LineField::label, READ_OK, 1, 3},
        {"1 2 \"\"", LineField::none, READ_OK, 1, 3},
    };
    for (const FieldCase& test : cases) {
        LineFields fields = read_line_fields(test.line.c_str());
        EXPECT_EQ(fields.missing, test.missing) << test.line;
        if (test.missing != LineField::none && fields.missing == test.missing) {
            EXPECT_EQ(fields.number_result, test.number_result) << test.line;
        }
        EXPECT_EQ(offset(test.line, fields.first_end), test.first_end) << test.line;
        EXPECT_EQ(offset(test.line, fields.second_end), test.second_end) << test.line;
    }
}

TEST(LineFields, ConvertedLineHoldsItsValuesAndLabelInsideTheLine) {
    const std::string line = "-0.001 2 \"Main gate\" rest";
    LineFields fields = read_line_fields(line.c_str());
    ASSERT_EQ(fields.missing, LineField::none);
    EXPECT_EQ(fields.first_value, -100);
    EXPECT_EQ(fields.second_value, 200000);
    EXPECT_EQ(std::string(fields.label, static_cast<size_t>(fields.label_length)), "Main gate");
    EXPECT_EQ(offset(line, fields.label), 10);
}

TEST(LineFields, InputBehindTheLineIsNeverReadAsPartOfIt) {
    // In the read-ahead window a line's fields may be scanned past its end,
    // where the next lines lie, and its end is its LF or CR LF: the same
    // fields as on its own, wherever the end falls in the bytes looked at
    // together.
    std::vector<std::string> lines = {"12.5,-3.25,Gate7", "1,,2 x", "1 2", "1 2 ", "7", "-21474.83648 1 x", ""};
    for (int length = 0; length <= 40; ++length) {
        const std::string label(static_cast<size_t>(length), 'q');
        lines.push_back("3.25 -1 " + label);
        lines.push_back("3.25 -1 \"" + label);
        lines.push_back("3.25 -1 \"" + label + "\"");
        lines.push_back(std::string(static_cast<size_t>(length), '1') + ".5 2 x");
        lines.push_back("1." + std::string(static_cast<size_t>(length), '2') + " 2 x");
        lines.push_back("1 2." + std::string(static_cast<size_t>(length), '3'));
    }
    const std::string next_lines = "9 8 \"a label that runs on\" 77777777777777777777\n";
    const std::string behind = std::string(1, '\0') + next_lines;
    for (const std::string& line : lines) {
        for (const std::string& end : {std::string(1, '\0'), std::string("\n"), std::string("\r\n")}) {
            SCOPED_TRACE(end == "\n" ? "ended by LF" : end == "\r\n" ? "ended by CR LF" : "ended by NUL");
            const LineFields alone = read_line_fields(line.c_str());
            const std::string bytes = line + end + next_lines;
            const LineFields within = read_line_fields(bytes.c_str(), bytes.c_str() + bytes.size());
            EXPECT_EQ(within.missing, alone.missing) << line;
            EXPECT_EQ(within.number_result, alone.number_result) << line;
            EXPECT_EQ(offset(bytes, within.first_end), offset(line, alone.first_end)) << line;
            EXPECT_EQ(offset(bytes, within.second_end), offset(line, alone.second_end)) << line;
            EXPECT_EQ(within.first_value, alone.first_value) << line;
            EXPECT_EQ(within.second_value, alone.second_value) << line;
            EXPECT_EQ(offset(bytes, within.label), offset(line, alone.label)) << line;
            EXPECT_EQ(within.label_length, alone.label_length) << line;
        }
    }
    // A label ends at its first blank however far into the bytes looked at
    // together it falls; a control character that is no blank is part of it.
    for (int length = 1; length <= 40; ++length) {
        for (const char* after : {" rest of the line", "\trest", "\x0bx", "\r"}) {
            const std::string label = std::string(static_cast<size_t>(length - 1), 'q') + "\x01";
            const std::string line = "3.25 -1 " + label + after;
            const std::string bytes = line + behind;
            const LineFields fields = read_line_fields(bytes.c_str(), bytes.c_str() + bytes.size());
            ASSERT_EQ(fields.missing, LineField::none) << line;
            EXPECT_EQ(std::string(fields.label, static_cast<size_t>(fields.label_length)), label) << line;
        }
    }
    // A quoted label ends at its closing quote or the line's end, however
    // far into the bytes looked at together either falls; the control
    // characters among the bytes looked for with the ends (HT, VT, FF and
    // the like) end nothing.
    for (int length = 0; length <= 80; ++length) {
        for (const char* control : {"\t", "\x01", "\x0b", "\x0c"}) {
            for (const std::string& close :
                 {std::string("\""), std::string(1, '\0'), std::string("\n"), std::string("\r\n")}) {
                std::string label(static_cast<size_t>(length), 'q');
                if (length > 0) label[static_cast<size_t>(length * 7 / 10)] = control[0];
                const std::string line = "3.25 -1 \"" + label + close;
                const std::string bytes = line + behind;
                const LineFields fields = read_line_fields(bytes.c_str(), bytes.c_str() + bytes.size());
                ASSERT_EQ(fields.missing, LineField::none) << line;
                EXPECT_EQ(std::string(fields.label, static_cast<size_t>(fields.label_length)), label) << line;
            }
        }
    }
}

void expect_same_fields(const LineFields& guessed, const LineFields& general, const std::string& line) {
    EXPECT_EQ(guessed.missing, general.missing) << line;
    EXPECT_EQ(guessed.number_result, general.number_result) << line;
    EXPECT_EQ(guessed.first_end, general.first_end) << line;
    EXPECT_EQ(guessed.second_end, general.second_end) << line;
    EXPECT_EQ(guessed.first_value, general.first_value) << line;
    EXPECT_EQ(guessed.second_value, general.second_value) << line;
    EXPECT_EQ(guessed.label, general.label) << line;
    EXPECT_EQ(guessed.label_length, general.label_length) << line;
}

// Each line, ended by a NUL, an LF or a CR LF, with the next lines readable
// behind it or no byte behind its end, reads the same from the guess `tried`
// as from `general`.
void expect_same_fields_whatever_the_guess(const std::vector<std::string>& lines, LineShapeGuess tried,
                                           LineShapeGuess general) {
    const std::string next_lines = "1 2 \"a label that runs on\" 77777777777777777777\n";
    for (const std::string& line : lines) {
        for (const std::string& end : {std::string(1, '\0'), std::string("\n"), std::string("\r\n")}) {
            for (const std::string& bytes : {line + end + next_lines, line + end}) {
                const char* limit = bytes.c_str() + bytes.size();
                LineShapeGuess tried_here = tried;
                LineShapeGuess general_here = general;
                expect_same_fields(read_line_fields(bytes.c_str(), limit, tried_here),
                                   read_line_fields(bytes.c_str(), limit, general_here), line);
            }
        }
    }
}

TEST(LineFields, LinesOfLoneDigitsReadTheSameWhateverTheGuess) {
    // Lines of two unsigned lone digits and lines a byte away from that
    // shape, read where lone digits are tried first and where they are not.
    const std::vector<std::string> lines = {
        "3 7 x",
        "0 0 a",
        "9 9 \"quoted label\" rest",
        "3 7  x",
        "3\t7\tx",
        "3,7,x",
        "3\x01"
        "7\x01x",
        "3 7 ",
        "3 7",
        "3 ",
        "3",
        "",
        "37 1 x",
        "3 71 x",
        "3.5 7 x",
        "3 7.5 x",
        "3/7 x",
        "3 7/ x",
        "3 -7 x",
        "-3 7 x",
        "3  7 x",
        "3\r7 x",
        "3 7\r",
        std::string("3\0"
                    "7 x",
                    5),
        std::string("3 7\0x", 5),
        "3.",
        "3 7.",
    };
    expect_same_fields_whatever_the_guess(lines, LineShapeGuess{}, LineShapeGuess{LONE_DIGITS_RETRY});
}

TEST(LineFields, LinesOfCommonNumbersReadTheSameWhateverTheGuess) {
    // Lines of two numbers of the common shape right at their fields' starts,
    // and lines a byte away from that shape, read where such numbers are
    // tried first and where they are not.
    const std::vector<std::string> lines = {
        "-9168.67139,1901.162,gate46886",
        "12.5,-3.25,\"north gate 7\"",
        "1.5 2 x",
        "1 2.5 x",
        "-1 -2 x",
        "-.5,.5,x",
        "0.000005,-0.0000049,x",
        "21474.836475,1,x",
        "1,-21474.836485,x",
        "1234567.5 7654321.25 x",
        "12345678.5 1 x",
        "1.5 12345678 x",
        "1.123456789012345678901234567890 2 x",
        " 1.5 2 x",
        "1.5  2 x",
        "1.5,\t2,x",
        "1.5,2",
        "1.5,2,",
        "1.5,",
        "1.5",
        "-,1,x",
        "1,-,x",
        ".,1,x",
        "+1 2 x",
        "1e5 2 x",
        "1.5\r2 x",
        "1.5 2\r",
        "1.5\x01"
        "2\x01x",
        std::string("1.5\0 2 x", 8),
        std::string("1.5 2\0x", 7),
        "3 7 x",
    };
    expect_same_fields_whatever_the_guess(lines, LineShapeGuess{LONE_DIGITS_RETRY, 0},
                                          LineShapeGuess{LONE_DIGITS_RETRY, COMMON_NUMBERS_RETRY});
}

TEST(LineFields, CommonNumbersAreTriedAgainSomeLinesAfterALineOfAnotherShape) {
    const std::string common = "12.5,-3.25,x\n" + std::string(32, 'z');
    const std::string other = " 12.5,-3.25,x\n" + std::string(32, 'z');
    const char* common_limit = common.c_str() + common.size();
    LineShapeGuess guess{LONE_DIGITS_RETRY, 0};
    read_line_fields(common.c_str(), common_limit, guess);
    EXPECT_EQ(guess.lines_before_common_numbers, 0U);
    read_line_fields(other.c_str(), other.c_str() + other.size(), guess);
    EXPECT_EQ(guess.lines_before_common_numbers, COMMON_NUMBERS_RETRY);
    for (uint32_t line = 0; line < COMMON_NUMBERS_RETRY; ++line) {
        const LineFields fields = read_line_fields(common.c_str(), common_limit, guess);
        EXPECT_EQ(fields.second_value, -325000);
    }
    EXPECT_EQ(guess.lines_before_common_numbers, 0U);
}

TEST(LineFields, LoneDigitsAreTriedAgainSomeLinesAfterALineOfAnotherShape) {
    const std::string lone = "3 7 x";
    const std::string other = "12.5 7 x";
    LineShapeGuess guess;
    read_line_fields(lone.c_str(), lone.c_str() + lone.size() + 1, guess);
    EXPECT_EQ(guess.lines_before_lone_digits, 0U);
    read_line_fields(other.c_str(), other.c_str() + other.size() + 1, guess);
    EXPECT_EQ(guess.lines_before_lone_digits, LONE_DIGITS_RETRY);
    for (uint32_t line = 0; line < LONE_DIGITS_RETRY; ++line) {
        const LineFields fields = read_line_fields(lone.c_str(), lone.c_str() + lone.size() + 1, guess);
        EXPECT_EQ(fields.second_value, 700000);
    }
    EXPECT_EQ(guess.lines_before_lone_digits, 0U);
}

}  // namespace
