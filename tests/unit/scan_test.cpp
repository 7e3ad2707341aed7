// Field scanning: tokens, integers and fixed-point numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/scan.h"

namespace {

struct TokenCase {
    std::string text;
    // Counted from 1; the cases with 0 and -5 expect the first token as well.
    int32_t n;
    int32_t result;
    std::string token;  // expected destination; "untouched" when result is 1
};

TEST(GetToken, FindsAndUnquotesTheNthToken) {
    const TokenCase cases[] = {
        {"  abc  def", 1, 0, "abc"},
        {"  abc  def", 2, 0, "def"},
        {"  abc  def", 3, 1, "untouched"},
        {"  abc  def", 0, 0, "abc"},
        {"  abc  def", -5, 0, "abc"},
        {"", 1, 1, "untouched"},
        {" \t\r\n\v\f ", 1, 1, "untouched"},
        {"\"a b\" c", 1, 0, "a b"},
        {"\"a b\" c", 2, 0, "c"},
        {"\"abc", 1, 0, "abc"},
        {"\"", 1, 0, ""},
        {"\"\"", 1, 0, ""},
        {"\"ab  ", 1, 0, "ab  "},
        {"\"ab\"cd", 1, 0, "ab"},
        {"\"ab\"cd", 2, 0, "cd"},
        {"ab\"c", 1, 0, "ab\"c"},
        {"abc\"", 1, 0, "abc\""},
        {"a\tb\nc\vd\fe\rf", 6, 0, "f"},
        // In a text that ends at its NUL, an LF or CR between quotes is a blank of the token.
        {"\"a\nb\rc\" d", 1, 0, "a\nb\rc"},
        {"\"a\nb\rc\" d", 2, 0, "d"},
        {"a\xa0"
         "b \x85x",
         1, 0,
         "a\xa0"
         "b"},
        {"a\xa0"
         "b \x85x",
         2, 0, "\x85x"},
    };
    for (const TokenCase& c : cases) {
        char destination[64] = "untouched";
        int32_t result = get_token(c.text.c_str(), c.n, destination);
        EXPECT_EQ(result, c.result) << "text [" << c.text << "] n=" << c.n;
        EXPECT_EQ(std::string(destination), c.token) << "text [" << c.text << "] n=" << c.n;
    }
}

TEST(TokenEnd, StopsAtTheClosingQuoteOrTheLastCharacter) {
    const char* text = "\"x";
    // The end is the token's last character, not the position behind it; an unclosed quote runs to
    // the last character of the text.
    EXPECT_EQ(token_end(text), text + 1);
    const char* lone = "\"";
    EXPECT_EQ(token_end(lone), lone);  // the opening quote itself
    const char* plain = "ab cd";
    EXPECT_EQ(token_end(plain), plain + 1);
    EXPECT_EQ(next_token("   "), nullptr);
    EXPECT_STREQ(skip_blanks("  \t x"), "x");
}

struct IntegerCase {
    std::string text;
    int32_t result;
    int32_t value;
    int32_t end_offset;  // -1: end not set
};

TEST(ReadInteger, ReadsSignedDecimalsWithinThe32BitRange) {
    // The end offset counts the blanks and the sign: "  -12x" stops at 5, on the x. A plus sign is
    // not accepted, so "+5" stops at 0, while "- 5" stops at 1, behind the minus. 4294967296 is
    // 2^32 and would wrap to 0 in 32 bits. Leading zeros do not count towards the range, so 29
    // digits ending in 12 still read as 12.
    const IntegerCase cases[] = {
        {"  -12x", READ_OK, -12, 5},
        {"007", READ_OK, 7, 3},
        {"-0", READ_OK, 0, 2},
        {"2147483647", READ_OK, 2147483647, 10},
        {"-2147483648", READ_OK, INT32_MIN, 11},
        {"2147483648", READ_OUT_OF_RANGE, 0, -1},
        {"-2147483649", READ_OUT_OF_RANGE, 0, -1},
        {"4294967296", READ_OUT_OF_RANGE, 0, -1},
        {"9999999999", READ_OUT_OF_RANGE, 0, -1},
        {"10000000000", READ_OUT_OF_RANGE, 0, -1},
        {"99999999999999999999999999999", READ_OUT_OF_RANGE, 0, -1},
        {"00000000000000000000000000012", READ_OK, 12, 29},
        {"+5", READ_NO_DIGITS, 0, 0},
        {"- 5", READ_NO_DIGITS, 0, 1},
        {"", READ_NO_DIGITS, 0, 0},
    };
    for (const IntegerCase& c : cases) {
        const char* sentinel = "sentinel";
        // The end starts on an unrelated text, so a case with end_offset -1 can tell an end left
        // alone from one that was set.
        const char* end = sentinel;
        int32_t value = 12345;
        int32_t result = read_integer(c.text.c_str(), &end, &value);
        EXPECT_EQ(result, c.result) << c.text;
        // Without digits the value must become 0, replacing the 12345; out of range, this test
        // leaves the value open.
        if (c.result != READ_OUT_OF_RANGE) EXPECT_EQ(value, c.value) << c.text;
        if (c.end_offset < 0) {
            EXPECT_EQ(end, sentinel) << c.text;
        } else {
            EXPECT_EQ(end, c.text.c_str() + c.end_offset) << c.text;
        }
        // Both outputs may be null, and the result must not depend on them.
        EXPECT_EQ(read_integer(c.text.c_str(), nullptr, nullptr), c.result) << c.text;
    }
}

struct FixedCase {
    std::string text;
    // The value is the number times ten to this power: 12.34567 at 5 places is 1234567.
    int32_t places;
    int32_t result;
    int32_t value;       // expected when READ_OK
    int32_t end_offset;  // always set
};

TEST(ReadFixedPoint, ScalesRoundsAndRefuses) {
    const std::string zeros79(79, '0');
    const std::string zeros80(80, '0');
    const FixedCase cases[] = {
        {"12.34567", 5, READ_OK, 1234567, 8},
        {"12.345675", 5, READ_OK, 1234568, 9},
        {"-12.345675", 5, READ_OK, -1234568, 10},
        {"12.3456749", 5, READ_OK, 1234567, 10},
        {"-0.000005", 5, READ_OK, -1, 9},
        {"-0.0000049", 5, READ_OK, 0, 10},
        {"-0", 5, READ_OK, 0, 2},
        {"12.", 5, READ_OK, 1200000, 3},
        {"12.x", 5, READ_OK, 1200000, 3},
        {"7 8", 5, READ_OK, 700000, 1},
        {"1.2.3", 5, READ_OK, 120000, 3},
        {".", 5, READ_NO_DIGITS, 0, 1},
        {"-", 5, READ_NO_DIGITS, 0, 1},
        {"-.", 5, READ_NO_DIGITS, 0, 2},
        {"+1.5", 5, READ_NO_DIGITS, 0, 0},
        {"21474.836474", 5, READ_OK, 2147483647, 12},
        {"21474.836475", 5, READ_OUT_OF_RANGE, 0, 12},
        {"-21474.836484", 5, READ_OK, INT32_MIN, 13},
        {"-21474.836485", 5, READ_OUT_OF_RANGE, 0, 13},
        {"99999.999995", 5, READ_OUT_OF_RANGE, 0, 12},
        {"0." + zeros79, 5, READ_OK, 0, 81},
        {"0." + zeros80, 5, READ_OUT_OF_RANGE, 0, 82},
        {"2.5", 0, READ_OK, 3, 3},
        {"-2.5", 0, READ_OK, -3, 4},
        {"2.49", 0, READ_OK, 2, 4},
        {".5", 0, READ_OK, 1, 2},
        {"-.5", 0, READ_OK, -1, 3},
        {"1.23456789012", 12, READ_OK, 1234567890, 13},
        {"1.23456789012", 9, READ_OK, 1234567890, 13},
        {"1.5", -3, READ_OK, 2, 3},
        {"  -3.25 ", 2, READ_OK, -325, 7},
        {"\v\f12.5", 5, READ_OK, 1250000, 6},
        {"\f\v-1", 5, READ_OK, -100000, 4},
        {"-0.5", 0, READ_OK, -1, 4},
        {"99999999999", 0, READ_OUT_OF_RANGE, 0, 11},
        // The range's edges read as long runs of digits, where the magnitude is whole.
        {"-000000000000002147483648", 0, READ_OK, INT32_MIN, 25},
        {"-0000000000000021474836480", 0, READ_OUT_OF_RANGE, 0, 26},
        {"-000000000000002147483649", 0, READ_OUT_OF_RANGE, 0, 25},
        {"000000000000002147483647", 0, READ_OK, INT32_MAX, 24},
        {"000000000000002147483648", 0, READ_OUT_OF_RANGE, 0, 24},
        // The magnitude at the range's edge after two words of eight digits, then a third word.
        {"-000000214748364800000000", 0, READ_OUT_OF_RANGE, 0, 25},
    };
    for (const FixedCase& c : cases) {
        const char* end = nullptr;
        int32_t value = 777;
        int32_t result = read_fixed_point(c.text.c_str(), &end, c.places, &value);
        EXPECT_EQ(result, c.result) << c.text << " at " << c.places;
        if (c.result == READ_OK) EXPECT_EQ(value, c.value) << c.text << " at " << c.places;
        // A number that is refused for its digits leaves the value alone.
        if (c.result == READ_NO_DIGITS || (c.result == READ_OUT_OF_RANGE && c.text.size() > 80))
            EXPECT_EQ(value, 777) << c.text;
        EXPECT_EQ(end, c.text.c_str() + c.end_offset) << c.text << " at " << c.places;
        EXPECT_EQ(read_fixed_point(c.text.c_str(), nullptr, c.places, nullptr), c.result) << c.text;
        // Eight characters at a time where they may be read: the same answers.
        const char* within_end = nullptr;
        int32_t within_value = 777;
        const char* limit = c.text.c_str() + c.text.size() + 1;
        EXPECT_EQ(read_fixed_point_within(c.text.c_str(), limit, &within_end, c.places, &within_value), result)
            << c.text;
        EXPECT_EQ(within_value, value) << c.text;
        EXPECT_EQ(within_end, end) << c.text;
    }
}

}  // namespace

namespace {

// A number read the general way, step by step after the rules, apart from
// the product's code: the number's text, its fraction padded and cut to
// `places` digits and its point removed, read back as an integer and rounded
// on the first dropped digit.
int32_t read_by_text(const char* text, const char** end, int32_t places, int32_t* value) {
    const std::string blanks = " \t\n\v\f\r";
    auto digit = [](char character) { return character >= '0' && character <= '9'; };
    const char* position = text;
    while (*position != '\0' && blanks.find(*position) != std::string::npos) ++position;
    const bool negative = *position == '-';
    if (negative) ++position;
    std::string whole;
    std::string fraction;
    for (; digit(*position); ++position) whole += *position;
    if (*position == '.') {
        for (++position; digit(*position); ++position) fraction += *position;
    }
    *end = position;
    if (whole.size() + fraction.size() > 80) return READ_OUT_OF_RANGE;
    if (whole.empty() && fraction.empty()) return READ_NO_DIGITS;
    places = places < 0 ? 0 : places > 9 ? 9 : places;
    fraction += std::string(static_cast<size_t>(places) + 1, '0');
    std::string scaled = whole + fraction.substr(0, static_cast<size_t>(places));
    const size_t significant = scaled.find_first_not_of('0');
    scaled = significant == std::string::npos ? "" : scaled.substr(significant);
    if (scaled.size() > 10) return READ_OUT_OF_RANGE;
    int64_t magnitude = scaled.empty() ? 0 : std::stoll(scaled);
    if (fraction[static_cast<size_t>(places)] >= '5') ++magnitude;
    const int64_t signed_magnitude = negative ? -magnitude : magnitude;
    if (signed_magnitude < INT32_MIN || signed_magnitude > INT32_MAX) return READ_OUT_OF_RANGE;
    *value = static_cast<int32_t>(signed_magnitude);
    return READ_OK;
}

// Both ways of reading a number give the same result, end and value.
void expect_both_ways_agree(const std::string& text, int32_t places) {
    const char* end_one = nullptr;
    const char* end_general = nullptr;
    int32_t value_one = 0x5a5a5a5a;
    int32_t value_general = 0x5a5a5a5a;
    int32_t one = read_fixed_point(text.c_str(), &end_one, places, &value_one);
    int32_t general = read_by_text(text.c_str(), &end_general, places, &value_general);
    EXPECT_EQ(one, general) << '"' << text << "\" at " << places << " places";
    EXPECT_EQ(end_one, end_general) << '"' << text << '"';
    if (general == READ_OK) EXPECT_EQ(value_one, value_general) << '"' << text << "\" at " << places << " places";
    // Eight at a time, from every offset of the text in its buffer, so that
    // each digit falls at each place of a word.
    for (size_t shift = 0; shift < 8; ++shift) {
        const std::string shifted = std::string(shift, ' ') + text;
        const char* end_within = nullptr;
        int32_t value_within = 0x5a5a5a5a;
        int32_t within = read_fixed_point_within(shifted.c_str(), shifted.c_str() + shifted.size() + 1, &end_within,
                                                 places, &value_within);
        EXPECT_EQ(within, general) << '"' << shifted << "\" at " << places << " places";
        EXPECT_EQ(end_within - shifted.c_str(), end_general - text.c_str() + static_cast<ptrdiff_t>(shift))
            << '"' << shifted << '"';
        if (general == READ_OK) EXPECT_EQ(value_within, value_general) << '"' << shifted << '"';
    }
    // With digits behind its NUL that may be read too, as in the input window:
    // the NUL ends the number wherever it falls in a word.
    std::string padded = text + '\0' + std::string(16, '7');
    const char* end_padded = nullptr;
    int32_t value_padded = 0x5a5a5a5a;
    int32_t within =
        read_fixed_point_within(padded.c_str(), padded.c_str() + padded.size(), &end_padded, places, &value_padded);
    EXPECT_EQ(within, general) << '"' << text << "\" with digits behind its end";
    EXPECT_EQ(end_padded - padded.c_str(), end_general - text.c_str()) << '"' << text << '"';
    if (general == READ_OK) EXPECT_EQ(value_padded, value_general) << '"' << text << '"';
}

TEST(FixedPoint, OnePassAgreesWithTheGeneralWay) {
    // The limits of the range come with neighbours on both sides of the rounding edge, and as each
    // number is tried at many places, the edge falls elsewhere each time. Some test a carry:
    // 1.999999 at 5 places becomes 200000.
    std::vector<std::string> numbers = {
        "0",
        "-0",
        ".5",
        "-.5",
        "5.",
        "-",
        ".",
        "-.",
        "0.000005",
        "-0.000005",
        "0.0000049",
        "-0.0000049",
        "21474.83647",
        "21474.836474",
        "21474.836475",
        "21474.83648",
        "-21474.83648",
        "-21474.836484",
        "-21474.836485",
        "-21474.83649",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "  \t-12.5x",
        "\v\f7.25",
        "1.999999",
        "-1.9999995",
        "99999999999999999",
        "0.99999999999999999",
        // 2^64 and just past it: a 64-bit magnitude would wrap to a small value.
        "18446744073709551616",
        "18446744073709551617.5",
        "1844674407370955.1616",
        "-184467440737095516.16",
        // 2^55: scaled by 10^9 without a range check first, it wraps to exactly 0.
        "36028797018963968",
        // The characters on either side of the digits.
        "1/2",
        "1:2",
        "/5",
        ":5",
        "3.:",
        "3./",
    };
    // Digit counts around where one pass ends (18 and 19) and around the limit (80 and 81), with
    // leading zeros that keep the value small and without them.
    for (int digits : {17, 18, 19, 20, 79, 80, 81}) {
        numbers.push_back(std::string(digits, '9'));
        // The value is 7 at every length, so the number of digits alone can make the outcome
        // differ.
        numbers.push_back(std::string(digits - 1, '0') + "7");
        // The last part has ten digits, so there are digits + 4 in all: 21 for 17 and 85 for 81.
        // At 5 places the magnitude is that of INT32_MIN.
        numbers.push_back("-" + std::string(digits - 6, '0') + "21474.83648");
        // With the 0 in front this has digits + 1 digits, so 79 gives exactly 80, the most that is
        // accepted, and 80 gives one too many.
        numbers.push_back("0." + std::string(digits - 1, '0') + "5");
        // Exactly this many digits, with a half to round at 5 places: 1.000005 becomes 100001.
        numbers.push_back(std::string(digits - 7, '0') + "1.000005");
        numbers.push_back("." + std::string(digits, '4'));
    }
    for (const std::string& number : numbers) {
        // -1 and 10 step just outside 0 to 9, to take in the capping of places.
        for (int32_t places = -1; places <= 10; ++places) expect_both_ways_agree(number, places);
    }
    // Random numbers of every length up to the limit, mostly near the range.
    uint32_t state = 2026;
    auto next = [&state]() { return state = state * 1103515245U + 12345U; };
    for (int i = 0; i < 20000; ++i) {
        std::string number = next() % 4 == 0 ? "-" : "";
        int integer_digits = static_cast<int>(next() % 24);
        int fraction_digits = static_cast<int>(next() % 12);
        // Every tenth number may have up to 81 integer digits, enough to pass the limit of 80; the
        // others have at most 23.
        if (i % 10 == 0) integer_digits = static_cast<int>(next() % 82);
        // A first digit of 0 to 2 keeps ten-digit numbers close to 2147483647, where range checks
        // and rounding meet.
        for (int d = 0; d < integer_digits; ++d) number += static_cast<char>('0' + (d == 0 ? next() % 3 : next() % 10));
        // When the point is left out, the digits meant for the fraction simply lengthen the
        // integer part.
        if (next() % 3 != 0) number += '.';
        for (int d = 0; d < fraction_digits; ++d) number += static_cast<char>('0' + next() % 10);
        // Then any bytes at all: the first that is no digit ends the number.
        for (uint32_t tail = next() % 10; tail > 0; --tail) number += static_cast<char>(next() >> 24);
        expect_both_ways_agree(number, static_cast<int32_t>(next() % 10));
    }
}

// The number at text's start read where digits lie behind its NUL, as in
// the window, `behind` bytes from the NUL on readable (1 to 41): the
// result, end and value of the general way.
void expect_within_as_the_general_way(const std::string& text, int32_t places, size_t behind) {
    const char* end_general = nullptr;
    int32_t value_general = 0;
    const int32_t general = read_by_text(text.c_str(), &end_general, places, &value_general);
    const std::string padded = text + '\0' + std::string(40, '7');
    const char* end = nullptr;
    int32_t value = 0x5a5a5a5a;
    const char* limit = padded.c_str() + text.size() + behind;
    const int32_t result = read_fixed_point_within(padded.c_str(), limit, &end, places, &value);
    ASSERT_EQ(result, general) << '"' << text << "\" at " << places << ", " << behind;
    ASSERT_EQ(end - padded.c_str(), end_general - text.c_str()) << '"' << text << '"';
    if (general == READ_OK) ASSERT_EQ(value, value_general) << '"' << text << "\" at " << places;
}

// Fractions of every length, behind integer runs of every length a block
// reads at once, end wherever they fall among the blocks that look for their
// end, and the bytes that may be read behind the NUL reach from none to more
// than a block: each number reads as the general way has it.
TEST(FixedPoint, FractionsOfEveryLengthEndWhereTheyFall) {
    for (const char* sign : {"", "-"}) {
        for (int integer_digits = 0; integer_digits <= 8; ++integer_digits) {
            for (int fraction_digits = 0; fraction_digits <= 84; ++fraction_digits) {
                std::string number = sign;
                for (int d = 0; d < integer_digits; ++d) number += static_cast<char>('1' + (d * 3) % 9);
                number += '.';
                // Fives and nines where the first dropped digit may fall, so that rounding shows.
                for (int d = 0; d < fraction_digits; ++d) number += d % 3 == 0 ? '5' : d % 3 == 1 ? '9' : '4';
                for (int32_t places : {0, 2, 5, 7, 9}) {
                    // Digits behind the NUL, so that a block that reads past it sees more.
                    for (size_t behind = 1; behind <= 40; behind += 3) {
                        expect_within_as_the_general_way(number, places, behind);
                    }
                }
            }
        }
    }
}

// Every byte, behind integer digits, behind a point and among a fraction's
// digits, in front of the sixteen bytes' end and at it: the number goes on
// through it or ends there as the general way, a byte at a time, has it.
TEST(FixedPoint, EveryByteEndsTheNumberOrNotAsTheGeneralWayHasIt) {
    const std::vector<std::string> fronts = {"", "-", "7", "-7", "12.", "-1234567.", "3.1415926", "-1.23456789012345"};
    for (int byte = 0; byte < 256; ++byte) {
        for (const std::string& front : fronts) {
            // In front of a field, LF and CR end a line's text, where a text
            // that ends at its NUL takes them for blanks.
            if (front.empty() && (byte == '\n' || byte == '\r')) continue;
            const std::string number = front + static_cast<char>(byte) + "5";
            for (int32_t places : {0, 5}) {
                for (size_t behind : {1, 17, 41}) expect_within_as_the_general_way(number, places, behind);
            }
        }
    }
}

// A number behind a run of blanks, as a column of right-aligned numbers has
// it, reads as the general way has it however long the run (up to past the
// sixteen bytes looked at together) and wherever the number ends among the
// bytes that may be read; so does whatever stands behind the blanks instead.
TEST(FixedPoint, NumbersBehindBlanksReadWhereverTheyStart) {
    // Besides numbers, what may stand behind the blanks instead: a control
    // character that is no blank, a sign or a point alone.
    std::vector<std::string> numbers = {"", "-", ".", std::string("\x01") + "5", "-x", "5", "-5", "12345678.5"};
    for (const char* sign : {"", "-"}) {
        for (int integer_digits = 0; integer_digits <= 8; ++integer_digits) {
            for (int fraction_digits = 0; fraction_digits <= 20; ++fraction_digits) {
                std::string number = sign;
                for (int d = 0; d < integer_digits; ++d) number += static_cast<char>('1' + (d * 5) % 9);
                number += '.';
                for (int d = 0; d < fraction_digits; ++d) number += d % 2 == 0 ? '5' : '9';
                numbers.push_back(number);
            }
        }
    }
    const std::string kinds = " \t\v\f";
    for (size_t count = 0; count <= 20; ++count) {
        std::string blanks;
        for (size_t b = 0; b < count; ++b) blanks += kinds[(b * 3 + count) % kinds.size()];
        for (const std::string& number : numbers) {
            for (int32_t places : {0, 5, 7}) {
                for (size_t behind : {1, 17, 41}) expect_within_as_the_general_way(blanks + number, places, behind);
            }
        }
    }
}

}  // namespace
