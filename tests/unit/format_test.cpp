// The format engine and the integer renderers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "expected.h"
#include "format/format.h"
#include "format/render.h"
#include "literals/descramble.h"
#include "literals/fixed_texts.h"

namespace {

// Table rows of formats and argument words go through the format engine, and 64-bit values through
// the digit renderers; the text, the returned count and the bytes behind the buffer are then
// checked. A word holds a 32-bit number, one half of a 64-bit number or a pointer, as made here,
// and the directive decides how it is read. The directive tables use run_format, which puts marks
// behind the capacity to catch writes past it. Tests of format_text pass typed arguments and leave
// the building of words to it.
FormatWord text_word(const char* text) { return reinterpret_cast<uintptr_t>(text); }
// The same 32 bits read as -1 under %i and as 4294967295 under %u.
constexpr FormatWord ALL_ONES = 4294967295U;

// The bad-width message for a value, built from the fixed text's own "%i".
std::string bad_width_message(const std::string& value) {
    // Taking the fixed text itself keeps the tables right when its wording changes, as long as it
    // has a "%i": the value "2000" gives "<bad width 2000>".
    std::string message = plain(BAD_WIDTH_FORMAT);
    size_t directive = message.find("%i");
    EXPECT_NE(directive, std::string::npos);
    return message.replace(directive, 2, value);
}

// The words are used up from left to right; a 64-bit number takes two of them, low half first.
struct FormatCase {
    std::string format;
    std::vector<FormatWord> words;
    std::string expected;
};

// Returns the text up to its NUL and hands back the engine's count. The capacity must be at least
// 1, because at 0 the engine writes no terminator for the returned string to stop at.
std::string run_format(const std::string& format, const std::vector<FormatWord>& words, int32_t capacity,
                       int32_t* count) {
    // Sixteen marks lie behind the capacity that the engine is told, so an overrun changes a mark
    // instead of foreign memory.
    std::vector<char> destination(capacity + 16, '#');
    // The engine is given a writable format, so it gets a terminated copy and the table's string
    // stays as it is.
    std::vector<char> format_copy(format.begin(), format.end());
    format_copy.push_back('\0');
    *count = format_list(destination.data(), capacity, format_copy.data(),
                         FormatArgs{words.data(), static_cast<int32_t>(words.size()), 0});
    for (size_t i = capacity; i < destination.size(); ++i) {
        EXPECT_EQ(destination[i], '#') << "wrote past the capacity for " << format;
    }
    return std::string(destination.data());
}

// A capital letter puts the fill behind the value: 42 under %5i is "   42" and under %5I "42   ".
// A "~" takes two words, so {0, 1} is 4294967296, and even %~s passes over a second word. A width
// from "*" may be 0 to 1024; for 2000 or -1 the bad-width message appears and the number follows
// without a width. With "-" a zero prints as a dash, and a "%%" behind it becomes a blank to
// match.
TEST(FormatList, DirectiveTable) {
    // Widths 1 and 2 of %p take the ending's last one or two characters, written below as
    // substr(2) and substr(1). That holds only for an ending of three characters, which is
    // asserted before the table is built.
    const std::string ending = plain(PLURAL_ENDING);
    ASSERT_EQ(ending.size(), 3U);
    // A "," groups from five digits on and a ";" from four, so 1234 prints as "1234" or "1,234";
    // when both are given, the later one counts. A precision places a decimal point in the
    // integer: 5 under %.2i is "0.05" and 123 is "1.23". For %s a small word is a character code,
    // so 65 gives "A" and 0 an empty text. %w removes blanks and tabs already written but stops at
    // a line feed, and an unknown letter prints behind a "?".
    const FormatCase cases[] = {
        {"[%-i]", {0}, "[-]"},
        {"[% i]", {0}, "[ ]"},
        {"[%+-i]", {0}, "[-]"},
        {"[%-b]", {0}, "[-]"},
        {"[%-s]", {text_word("0")}, "[0]"},
        {"[%-i%%]", {0}, "[- ]"},
        {"[%-i%%]", {5}, "[5%]"},
        {"[% i%%,%%]", {0}, "[  , ]"},
        {"[%-i%% %i%%]", {0, 0}, "[-  0%]"},
        {"%-i%%%w]", {0}, "-]"},
        {"[%-05i]", {0}, "[    -]"},
        {"[%-5I]", {0}, "[-    ]"},
        {"%- i", {0}, "-"},
        {"% -i", {0}, "-"},
        {"%,i", {1234}, "1234"},
        {"%,i", {12345}, "12,345"},
        {"%,i", {static_cast<uint32_t>(-1234)}, "-1234"},
        {"%,i", {static_cast<uint32_t>(-12345)}, "-12,345"},
        {"%,i", {1234567}, "1,234,567"},
        {"%,+i", {1234}, "+1234"},
        {"%;+i", {1234}, "+1,234"},
        {"%;i", {123}, "123"},
        {"%;i", {1234}, "1,234"},
        {"%;i", {static_cast<uint32_t>(-1234)}, "-1,234"},
        {"%;,i", {1234}, "1234"},
        {"%,;i", {1234}, "1,234"},
        {"%,u", {ALL_ONES}, "4,294,967,295"},
        {"%,b", {255}, "11,111,111"},
        {"[%,8i]", {12345}, "[  12,345]"},
        {"[%,8i]", {123456}, "[ 123,456]"},
        {"%.2i", {5}, "0.05"},
        {"%.2i", {static_cast<uint32_t>(-5)}, "-0.05"},
        {"%.2i", {0}, "0.00"},
        // Zeros go in front while the digits are as many as the places or fewer.
        {"%.2i", {12}, "0.12"},
        {"%.2i", {static_cast<uint32_t>(-12)}, "-0.12"},
        {"%.2i", {123}, "1.23"},
        {"%.3i", {ALL_ONES}, "-0.001"},
        {"%+.2i", {5}, "+0.05"},
        {"%,.2i", {123456}, "1234.56"},
        {"%,.2i", {static_cast<uint32_t>(-123456)}, "-1,234.56"},
        {"%,.2i", {1234567}, "12,345.67"},
        {"%;.2i", {123456}, "1,234.56"},
        {"[%8.2i]", {12345}, "[  123.45]"},
        {"[%08.2i]", {12345}, "[  123.45]"},
        {"[%8.02i]", {12345}, "[00123.45]"},
        {"[%8.02i]", {static_cast<uint32_t>(-12345)}, "[-0123.45]"},
        {"[%*.*i]", {8, 2, 12345}, "[  123.45]"},
        {"[%5.i]", {42}, "[0.00042]"},
        {"[%.i]", {42}, "[42]"},
        {"[%5.0i]", {42}, "[00042]"},
        {"[%5i]", {static_cast<uint32_t>(-12)}, "[  -12]"},
        {"[%05i]", {static_cast<uint32_t>(-12)}, "[-0012]"},
        {"[%+05i]", {5}, "[+0005]"},
        {"[%-+5i]", {3}, "[   +3]"},
        {"[%5I]", {42}, "[42   ]"},
        {"[%05I]", {42}, "[42000]"},
        {"[%5s]", {text_word("ab")}, "[   ab]"},
        {"[%5S]", {text_word("ab")}, "[ab   ]"},
        {"[%05s]", {text_word("ab")}, "[000ab]"},
        {"[%5.2s]", {text_word("ab")}, "[   ab]"},
        {"%+i", {5}, "+5"},
        {"%+i", {0}, "0"},
        {"%i", {ALL_ONES}, "-1"},
        {"%u", {ALL_ONES}, "4294967295"},
        {"%~i", {0, 1}, "4294967296"},
        {"%~i", {ALL_ONES, ALL_ONES}, "-1"},
        {"%~u", {ALL_ONES, ALL_ONES}, "18446744073709551615"},
        {"%~i", {0, 0x80000000U}, "-9223372036854775808"},
        {"%b", {5}, "101"},
        {"%~b", {ALL_ONES, ALL_ONES}, std::string(64, '1')},
        {"%x", {255}, "ff"},
        {"%~x",
         {0x89abcdefU, 0x1234567U},
         "1234567"
         "89abcdef"},
        {"%~s%i", {text_word("ab"), 99, 3}, "ab3"},
        {"[%s]", {0}, "[]"},
        {"%s", {65}, "A"},
        {"%s", {255}, "\xff"},
        {"[%*i]", {6, 42}, "[    42]"},
        {"[%*i]", {0, 42}, "[42]"},
        {"[%*I]", {1024, 7}, "[7" + std::string(1023, ' ') + "]"},
        {"[%*i]", {2000, 42}, "[" + bad_width_message("2000") + "42]"},
        {"[%*i]", {ALL_ONES, 42}, "[" + bad_width_message("-1") + "42]"},
        {"[%5*i]", {3, 42}, "[ 42]"},
        {"[%5*i]", {2000, 42}, "[" + bad_width_message("2000") + "42]"},
        {"[%*5i]", {3, 42}, "[  ?5i]"},
        {"[%**i]", {3, 42}, "[  ?*i]"},
        {"[%q]", {}, "[?q]"},
        {"[%5q]", {}, "[    ?q]"},
        {"[%5Q]", {}, "[?    Q]"},
        {"[%~q%i]", {7, 8}, "[?q8]"},
        {"[%-%i]", {4}, "[?4]"},
        {"ab%", {}, "ab"},
        {"ab%-", {}, "ab"},
        {"[%5", {}, "[    ?"},
        {"%i:%4p:%5p:%3p", {1}, "1:es:s:y"},
        {"%i:%4p:%5p:%3p", {2}, "2:::" + ending},
        {"%i:%1p:%2p", {2}, "2:" + ending.substr(2) + ":" + ending.substr(1)},
        {"%i%~5p %i", {1, 99, 3}, "1s 3"},
        {"%i %-i%4p", {1, 0}, "1 -es"},
        {"[%5i%4P]", {1}, "[    1es]"},
        {"%x%3p", {1}, "1y"},
        {"ab  %w]", {}, "ab]"},
        {"ab %W]", {}, "ab]"},
        {"[%-w]", {}, "[?w]"},
        {"  %w", {}, ""},
        {"ab \t%w]", {}, "ab]"},
        {"a\n %w]", {}, "a\n]"},
        {"%i", {}, "0"},  // past the last word the engine reads zeros
    };
    // The count starts at -1, which no row expects, and must come back as the text's length
    // without the terminator.
    for (const FormatCase& c : cases) {
        int32_t count = -1;
        std::string text = run_format(c.format, c.words, 4096, &count);
        EXPECT_EQ(text, c.expected) << "format [" << c.format << "]";
        EXPECT_EQ(count, static_cast<int32_t>(text.size())) << "format [" << c.format << "]";
    }
}

TEST(FormatList, OpenPointsDecidedHere) {
    const std::string ending = plain(PLURAL_ENDING);
    // In 0xabcde the leading "a" passes for a sign and leaves four digits, too few for "," to
    // group; 0x12345 has five and becomes "12,345". The plural forms in the first row come from a
    // count that no directive has set yet.
    const FormatCase cases[] = {
        // Before any number the count reads as plural.
        {"%1p|%3p|%4p", {}, ending.substr(2) + "|" + ending + "|"},
        // A plural count takes the whole ending at widths of 6 and more; a singular one nothing.
        {"%i%6p|%i%9p", {2, 1}, "2" + ending + "|1"},
        // A width run beyond 32 bits is passed over whole and leaves the width at 0.
        {"[%99999999999i]", {42}, "[42]"},
        {"[%099999999999i]", {42}, "[42]"},
        // Hexadecimal that begins with a letter digit treats that letter as its sign.
        {"%,x", {0xabcde}, "abcde"},
        {"%,x", {0x12345}, "12,345"},
        {"%+x", {0xff}, "+ff"},
        // Its zero fill still goes in front of it.
        {"[%06x]", {0xabc}, "[000abc]"},
    };
    for (const FormatCase& c : cases) {
        int32_t count = -1;
        std::string text = run_format(c.format, c.words, 4096, &count);
        EXPECT_EQ(text, c.expected) << "format [" << c.format << "]";
        EXPECT_EQ(count, static_cast<int32_t>(text.size()));
    }
}

// %> moves to the end of the text that the destination already holds. Text written before it
// replaces the start: "ab%>" over "0123456789" gives "ab23456789". Once a %w has trimmed, the rest
// of the old text is gone, so "ab  %wcd%>" gives "abcd" and nothing of the digits.
TEST(FormatList, ContinuesBehindTextAlreadyInTheDestination) {
    const struct {
        std::string held;
        std::string format;
        std::string expected;
        int32_t capacity;
    } cases[] = {
        {"xyz", "%>ab", "xyzab", 64},
        {"xyz  ", "%>%w]", "xyz]", 64},
        {"0123456789", "ab%>", "ab23456789", 64},
        {"", "%>", "", 64},
        {"0123456789", "ab  %wcd%>", "abcd", 64},
        {"0123456789", "ab %wc%>", "abc", 64},
        // A held text longer than the room left is taken over only as far as the capacity.
        {"0123456789abcdef", "%>", "012345678", 10},
        {"0123456789abcdef", "ab%>", "ab2345678", 10},
        {"0123456789abcdef", "%>xy", "012345678", 10},
    };
    for (const auto& c : cases) {
        // The held text may run on past the capacity, as far as the buffer goes.
        char destination[64];
        // The order matters: marks first, then the held text, then the copy. The copy thus also
        // has the part of the held text behind the capacity, which the engine must leave alone.
        std::memset(destination, '#', sizeof destination);
        std::strcpy(destination, c.held.c_str());
        char before[64];
        std::memcpy(before, destination, sizeof before);
        std::string format = c.format;
        int32_t count = format_list(destination, c.capacity, format.data(), FormatArgs{nullptr, 0, 0});
        EXPECT_EQ(std::string(destination), c.expected) << c.format << " into " << c.capacity;
        EXPECT_EQ(count, static_cast<int32_t>(c.expected.size())) << c.format << " into " << c.capacity;
        // With a capacity of 10 this compares the 54 bytes behind it; with 64 there are none left
        // to compare.
        EXPECT_EQ(std::memcmp(destination + c.capacity, before + c.capacity, sizeof before - c.capacity), 0)
            << "wrote past the capacity for " << c.format;
    }
}

// The capacity includes the terminator, so 64 leaves room for 63 characters: one bracket and 62
// blanks. Output is cut there, however large the width or precision.
TEST(FormatList, StaysInsideItsCapacity) {
    // Blanks removed by %w give their room back: in "abc  %wdef" with a capacity of 5, the text
    // fills up with one blank, is trimmed to "abc" and can still take the "d".
    const struct {
        std::string format;
        std::vector<FormatWord> words;
        int32_t capacity;
        std::string expected;
    } cases[] = {
        {"[%2000000000i]", {42}, 64, "[" + std::string(62, ' ')},
        {"[%2000000000I]", {42}, 64, "[42" + std::string(60, ' ')},
        {"%.2000000000i", {42}, 16, "0." + std::string(13, '0')},
        {"[%*I]", {1024, 7}, 1024, "[7" + std::string(1021, ' ')},
        {"%;2000000000.1999999999i", {42}, 32, "0." + std::string(29, '0')},
        {"[%;2147483647.i4i]", {42, 7}, 32, "[0." + std::string(28, '0')},  // the largest precision
        {std::string(100, 'a'), {}, 10, std::string(9, 'a')},
        {std::string(100, 'a') + "  %w", {}, 10, std::string(9, 'a')},
        {"abc  %wdef", {}, 5, "abcd"},
        {"%i", {12345}, 3, "12"},
        {"%i", {12345}, 1, ""},
        {"[%*i]", {2000, 42}, 4, "[" + bad_width_message("2000").substr(0, 2)},
    };
    for (const auto& c : cases) {
        int32_t count = -1;
        std::string text = run_format(c.format, c.words, c.capacity, &count);
        EXPECT_EQ(text, c.expected) << c.format.substr(0, 40) << " into " << c.capacity;
        EXPECT_EQ(count, static_cast<int32_t>(text.size()));
    }
    // With no capacity there is no room even for a terminator, so the byte must keep its mark and
    // the count is 0.
    char untouched = '#';
    std::string format = "abc";
    EXPECT_EQ(format_list(&untouched, 0, format.data(), FormatArgs{nullptr, 0, 0}), 0);
    EXPECT_EQ(untouched, '#');
}

// The value -4294967296 has a low half of 0 and a high half of all ones, so a lost or swapped half
// would show at once. The plain 9 at the end checks the positions: it prints right only if the
// arguments before it filled as many words as their directives take.
TEST(FormatText, BuildsWordsFromTypedArguments) {
    char destination[128];
    std::string format = "%i|%u|%~i|%~u|%s|%s|%i";
    int32_t count =
        format_text(destination, sizeof destination, format.data(), int32_t{-5}, uint32_t{7}, int64_t{-4294967296LL},
                    uint64_t{18446744073709551615ULL}, "txt", TextArg::code('Z'), 9);
    EXPECT_STREQ(destination, "-5|7|-4294967296|18446744073709551615|txt|Z|9");
    EXPECT_EQ(count, static_cast<int32_t>(std::strlen(destination)));
}

TEST(FixedFormats, RenderAsIntended) {
    char destination[4096];
    // The count is passed as int64_t because 2147483648, used below, does not fit a signed 32-bit
    // number. Zero takes the plural and 1 the singular.
    format_text(destination, sizeof destination, SUMMARY_FORMAT, int64_t{1});
    EXPECT_STREQ(destination, "1 record written.\n");
    format_text(destination, sizeof destination, SUMMARY_FORMAT, int64_t{0});
    EXPECT_STREQ(destination, "0 records written.\n");
    format_text(destination, sizeof destination, SUMMARY_FORMAT, int64_t{1234567});
    EXPECT_STREQ(destination, "1,234,567 records written.\n");
    format_text(destination, sizeof destination, SUMMARY_FORMAT, int64_t{2147483648});
    EXPECT_STREQ(destination, "2,147,483,648 records written.\n");
    format_text(destination, sizeof destination, READ_NULL_FORMAT, 1);
    EXPECT_STREQ(destination, "A read of 1 byte was asked of a missing stream; it reads as end of input.");
    format_text(destination, sizeof destination, BAD_WIDTH_FORMAT, -7);
    EXPECT_STREQ(destination, "<bad width -7>");
    format_text(destination, sizeof destination, READ_FAILURE_FORMAT, "standard input", uint32_t{21});
    EXPECT_STREQ(destination, "Reading standard input failed with system error 21.\n");
    // In 0x7fff00001234 the low half is 0x00001234, whose zeros must stay once a high half stands
    // before it; 0x401a2b has a high half of zero, which must not print.
    format_text(destination, sizeof destination, WRITE_FAILURE_FORMAT, uint64_t{0x401a2b}, uint64_t{0x7fff00001234},
                uint64_t{0xdeadbeef0}, 4, uint32_t{0}, "standard output");
    EXPECT_STREQ(destination,
                 "A write came up short.\nCall site: 0x401a2b\nHandle: 0x7fff00001234\nData at: 0xdeadbeef0\n"
                 "Bytes requested: 4\nBytes written: 0\nStream: standard output\n");
}

// The value is kept whole here and split at the call, since a renderer takes the low and the high
// 32 bits as two arguments.
struct RenderCase {
    void (*render)(uint32_t, uint32_t, char*);
    uint64_t value;
    std::string expected;
};

TEST(Renderers, WriteBareDigits) {
    // Expected hexadecimal digits mostly come from the program's own table, which needs one entry
    // for each value from 0 to 15 before it can be indexed.
    const std::string hex = plain(HEX_DIGITS);
    ASSERT_EQ(hex.size(), 16U);
    // Leading zeros are dropped, so 0x0123456789abcdef gives 15 digits, but 0 itself still gives
    // one. The signed row 9223372036854775808 is the lowest 64-bit number, which has no positive
    // counterpart.
    const RenderCase cases[] = {
        {render_signed, 0, "0"},
        {render_unsigned, 0, "0"},
        {render_binary, 0, "0"},
        {render_hex, 0, std::string(1, hex[0])},
        {render_signed, static_cast<uint64_t>(-1), "-1"},
        {render_signed, 9223372036854775807ULL, "9223372036854775807"},
        {render_signed, 9223372036854775808ULL, "-9223372036854775808"},
        {render_signed, 10, "10"},
        {render_signed, static_cast<uint64_t>(-10), "-10"},
        {render_unsigned, 18446744073709551615ULL, "18446744073709551615"},
        {render_unsigned, 4294967291ULL, "4294967291"},
        {render_hex, 16, "10"},
        {render_hex, 255, std::string(2, hex[15])},
        {render_hex, 18446744073709551615ULL, std::string(16, hex[15])},
        {render_hex, 0x0123456789abcdefULL, hex.substr(1)},
        {render_binary, 5, "101"},
        {render_binary, 18446744073709551615ULL, std::string(64, '1')},
    };
    for (const RenderCase& c : cases) {
        char destination[80];
        std::memset(destination, '#', sizeof destination);
        c.render(static_cast<uint32_t>(c.value), static_cast<uint32_t>(c.value >> 32), destination);
        EXPECT_EQ(std::string(destination), c.expected) << c.value;
        // The terminator sits at the index of the text's size and the first mark behind it: "101"
        // has its NUL at 3 and must leave the mark at 4.
        EXPECT_EQ(destination[c.expected.size() + 1], '#') << c.value;
    }
}

// Each renderer's longest result fills exactly the room it states, from a
// destination of that room with marks behind it.
TEST(Renderers, LongestResultsFitTheStatedRoom) {
    const std::string hex = plain(HEX_DIGITS);
    // The rooms count the terminator: 20 characters plus 1 for the signed and the unsigned
    // extreme, 16 plus 1 for hexadecimal and 64 plus 1 for binary.
    const struct {
        RenderCase longest;
        int32_t room;
    } cases[] = {
        {{render_signed, 9223372036854775808ULL, "-9223372036854775808"}, SIGNED_ROOM},
        {{render_unsigned, 18446744073709551615ULL, "18446744073709551615"}, UNSIGNED_ROOM},
        {{render_hex, 18446744073709551615ULL, std::string(16, hex[15])}, HEX_ROOM},
        {{render_binary, 18446744073709551615ULL, std::string(64, '1')}, BINARY_ROOM},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int32_t>(c.longest.expected.size()) + 1, c.room) << c.longest.expected;
        // A buffer of RENDER_ROOM has to hold the result of whichever renderer a directive picks.
        EXPECT_GE(RENDER_ROOM, c.room) << c.longest.expected;
        // Eight marks follow the stated room, and all of them must still be there after the call.
        std::vector<char> destination(c.room + 8, '#');
        c.longest.render(static_cast<uint32_t>(c.longest.value), static_cast<uint32_t>(c.longest.value >> 32),
                         destination.data());
        EXPECT_EQ(std::string(destination.data()), c.longest.expected);
        EXPECT_EQ(std::string(destination.begin() + c.room, destination.end()), std::string(8, '#'))
            << "wrote past the room for " << c.longest.expected;
    }
}

TEST(Renderers, A32BitArgumentIsWidenedByItsConversion) {
    int32_t count = 0;
    // Both words hold the same 32 bits. %i extends the sign and prints -5, while %u fills with
    // zeros and prints 2^32 - 5 = 4294967291.
    EXPECT_EQ(run_format("%i|%u", {static_cast<uint32_t>(-5), static_cast<uint32_t>(-5)}, 64, &count), "-5|4294967291");
}

}  // namespace
