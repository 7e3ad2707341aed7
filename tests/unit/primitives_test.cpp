// Text primitives: codes in place of texts, bounded copies, search, edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "literals/fixed_texts.h"
#include "text/primitives.h"

namespace {

// A buffer that starts filled with a sentinel, so that stray writes show.
struct Buffer {
    // The 64 bytes must hold a test's longest text, its NUL and some fill behind it; the copying
    // constructor has no bound of its own.
    char bytes[64];
    Buffer() { std::memset(bytes, '#', sizeof bytes); }
    // Delegating lays the fill down first, so the bytes behind the copied NUL hold '#' and
    // untouched_after has something definite to compare.
    explicit Buffer(const char* text) : Buffer() { std::strcpy(bytes, text); }
    std::string text() const { return bytes; }
    // What lies behind the text's NUL, up to the sentinel fill.
    bool untouched_after(size_t from) const {
        // Pass the index just behind the NUL, the length plus one: 2 for "A", since bytes 0 and 1
        // are 'A' and the NUL.
        for (size_t i = from; i < sizeof bytes; ++i) {
            if (bytes[i] != '#') return false;
        }
        return true;
    }
};

TEST(TextPrimitives, CopyTakesTextsAndCodes) {
    Buffer a;
    txt_copy(a.bytes, TextArg::code(65));
    EXPECT_EQ(a.text(), "A");
    EXPECT_TRUE(a.untouched_after(2));
    Buffer b("xyz");
    txt_copy(b.bytes, TextArg::code(0));
    EXPECT_EQ(b.text(), "");
    EXPECT_EQ(b.bytes[1], 'y');  // only the NUL was written
    Buffer c;
    // 0x85 lies in the marker range of the stored fixed texts, but this literal is not in their
    // table, so it must arrive byte for byte.
    txt_copy(c.bytes, "\x85\xff plain");
    EXPECT_EQ(c.text(), "\x85\xff plain");
}

TEST(TextPrimitives, CopyOntoItselfFromOnePositionLaterDropsTheFirstCharacter) {
    Buffer a("abcd");
    // The copy has to run from front to back. Starting at the end would put the NUL over 'd' at
    // index 3 before that 'd' had been read.
    txt_copy(a.bytes, a.bytes + 1);
    EXPECT_EQ(a.text(), "bcd");
}

TEST(TextPrimitives, CopyMaxBoundsTheCopy) {
    const struct {
        const char* source;
        int32_t n;
        const char* expected;
    } cases[] = {{"abc", 2, "ab"}, {"abc", 10, "abc"}, {"abc", 3, "abc"}, {"abc", 0, ""}, {"abc", -1, ""}};
    for (const auto& c : cases) {
        Buffer out;
        txt_copy_max(out.bytes, c.source, c.n);
        EXPECT_EQ(out.text(), c.expected) << c.source << " n=" << c.n;
        // n counts characters without the NUL and is no field width: with "abc" and n=10, bytes 4
        // to 63 must still be fill, where strncpy would have padded with zeros up to byte 9.
        EXPECT_TRUE(out.untouched_after(std::strlen(c.expected) + 1)) << c.source << " n=" << c.n;
    }
}

TEST(TextPrimitives, AppendAndLength) {
    Buffer a("ab");
    txt_append(a.bytes, TextArg::code(0));
    EXPECT_EQ(a.text(), "ab");
    txt_append(a.bytes, TextArg::code(99));
    EXPECT_EQ(a.text(), "abc");
    txt_append(a.bytes, "de");
    EXPECT_EQ(a.text(), "abcde");
    EXPECT_EQ(txt_length(a.bytes), 5);
    EXPECT_EQ(txt_length(""), 0);
}

TEST(TextPrimitives, FindReturnsTheFirstOccurrence) {
    // The results are compared as addresses, so each searched text is kept in a variable; two
    // equal literals need not share one address.
    const char* abc = "abc";
    const char* abcabc = "abcabc";
    const char* aaa = "aaa";
    const char* high = "a\xe9\x85";
    EXPECT_EQ(txt_find(abc, TextArg::code(0)), nullptr);
    // An empty text sought counts as not found, unlike strstr, which would answer with the start.
    EXPECT_EQ(txt_find(abc, ""), nullptr);
    EXPECT_EQ(txt_find(abcabc, "ca"), abcabc + 2);
    EXPECT_EQ(txt_find(aaa, TextArg::code(97)), aaa);
    EXPECT_EQ(txt_find("ab", "abc"), nullptr);
    // Where char is signed, the stored byte reads as -123 while the code is 133, so the match must
    // be made on unsigned bytes.
    EXPECT_EQ(txt_find(high, TextArg::code(0x85)), high + 2);
    EXPECT_EQ(txt_find(high, TextArg::code(0xe9)), high + 1);
    EXPECT_EQ(txt_find(abcabc, "bcx"), nullptr);
}

TEST(TextPrimitives, ComparePrefixComparesUnsignedBytes) {
    const struct {
        const char* a;
        const char* b;
        int32_t n;
        int32_t expected;
    } cases[] = {
        {"abc", "abd", 2, 0}, {"abc", "abd", 3, -1}, {"ab", "abc", 5, -1}, {"abc", "abc", 10, 0},
        {"\xc8", "a", 1, 1},  {"abd", "abc", 3, 1},  {"", "", 1, 0},
    };
    for (const auto& c : cases) {
        // The result is exactly -1, 0 or 1. 0xc8 against 'a' is 200 against 97 and gives 1; signed
        // bytes would give -1. A NUL ends the comparison before n does: "abc" with itself at n=10
        // is 0.
        EXPECT_EQ(txt_compare_prefix(c.a, c.b, c.n), c.expected) << c.a << " vs " << c.b << " n=" << c.n;
    }
}

TEST(TextPrimitives, InsertPlacesTextBeforeThePosition) {
    Buffer a("abc");
    txt_insert(a.bytes + 1, TextArg::code(0));
    txt_insert(a.bytes + 1, "");
    EXPECT_EQ(a.text(), "abc");
    EXPECT_TRUE(a.untouched_after(4));
    // Index 3 is the NUL of "abc", so inserting before it is the same as appending.
    txt_insert(a.bytes + 3, "de");
    EXPECT_EQ(a.text(), "abcde");
    txt_insert(a.bytes, TextArg::code('>'));
    EXPECT_EQ(a.text(), ">abcde");
    txt_insert(a.bytes + 2, "12");
    EXPECT_EQ(a.text(), ">a12bcde");
    EXPECT_TRUE(a.untouched_after(9));
}

TEST(TextPrimitives, ReplaceAllResumesBehindEachReplacement) {
    const struct {
        const char* text;
        TextArg from;
        TextArg to;
        const char* expected;
        int32_t count;
    } cases[] = {
        {"a\nb\n", TextArg::code('\n'), "\r\n", "a\r\nb\r\n", 2},
        {"a\r\nb", TextArg::code('\n'), "\r\n", "a\r\r\nb", 1},
        {"aaa", "aa", "b", "ba", 1},
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"abab", "ab", "", "", 2},
        {"abc", "", "x", "abc", 0},
        {"abc", TextArg::code(0), "x", "abc", 0},
        {"xax", TextArg::code('a'), TextArg::code('b'), "xbx", 1},
        {"\n\n", TextArg::code('\n'), LINE_BREAK_TEXT, "\r\n\r\n", 2},
    };
    for (const auto& c : cases) {
        Buffer out(c.text);
        // The search goes on behind the replacement, so "aaa" with "a" made "aa" ends after 3
        // replacements at six characters; searching the new text again would not end.
        EXPECT_EQ(txt_replace_all(out.bytes, c.from, c.to), c.count) << c.text;
        EXPECT_EQ(out.text(), c.expected) << c.text;
        // A shrinking text may leave its old bytes behind the new NUL. For "abab" made empty, the
        // fill is only certain from index 5, hence the longer of the two lengths.
        size_t longest = std::max(std::strlen(c.text), std::strlen(c.expected));
        EXPECT_TRUE(out.untouched_after(longest + 1)) << c.text;
    }
}

TEST(TextPrimitives, MoveBytesHandlesOverlapBothWays) {
    for (int32_t offset = 0; offset < 4; ++offset) {
        for (int32_t count : {5, 8, 12}) {
            alignas(4) char right[32] = "0123456789abcdefghij";
            // Source comes first, then destination. Each count is above the distance of 4, so the
            // ranges overlap, and a plain front-to-back copy would overwrite source bytes before
            // reading them.
            move_bytes(right + offset, right + offset + 4, count);
            std::string expected_right = std::string("0123456789abcdefghij").substr(0, offset + 4) +
                                         std::string("0123456789abcdefghij").substr(offset, count);
            EXPECT_EQ(std::string(right, offset + 4 + count), expected_right) << offset << "/" << count;

            alignas(4) char left[32] = "0123456789abcdefghij";
            // Here the destination lies one byte below the source, so the safe direction is the
            // opposite one, and the two addresses differ in alignment.
            move_bytes(left + offset + 1, left + offset, count);
            EXPECT_EQ(std::string(left + offset, count), std::string("0123456789abcdefghij").substr(offset + 1, count))
                << offset << "/" << count;
        }
    }
    char untouched[4] = "abc";
    move_bytes(untouched + 1, untouched, 0);
    // A negative count must be caught as signed; turned into an unsigned size, -3 would be
    // enormous.
    move_bytes(untouched + 1, untouched, -3);
    EXPECT_STREQ(untouched, "abc");
}

}  // namespace
