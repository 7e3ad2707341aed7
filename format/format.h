// The format engine: a format text in the program's own directive language
// and a list of argument words make a message text.
//
// Directives: "%%", "%>" (take over the text already at the output
// position), "%w"/"%W" (trim trailing spaces and tabs), and conversions
// "%" flags letter. Flags: a run of digits (width; a leading 0 zero-fills),
// "*" (width from a word, 0 to MAX_STAR_WIDTH), "~" (64-bit value in two
// words), "," and ";" (digit grouping), "+", "." (implied decimal places),
// "-" and " " (show a zero as a dash or a blank). Letters: s i l u x y b p;
// an upper-case letter justifies left.
//
// Bounds: every call is given the capacity of its destination and never
// writes past it. Characters that do not fit in capacity - 1 are dropped
// (the text is cut at its end); the rest of the format is still processed,
// so a later "%w" trims what stands. The text is always terminated and the
// count returned is its length. A capacity below 1 writes nothing.
#pragma once

#include <cstdint>

#include "text/text_arg.h"

inline constexpr int32_t MAX_STAR_WIDTH = 1024;

// One argument word: a 32-bit integer or a TextArg. 64-bit values take two,
// low half first.
using FormatWord = uintptr_t;

// The argument words of one call, read strictly in order; past the last
// word the engine reads zeros.
struct FormatArgs {
    const FormatWord* words;
    int32_t count;
    int32_t next;
};

FormatWord take_word(FormatArgs& args);

// The settings one conversion directive collects; all zero when it starts.
struct ConversionSpec {
    int32_t width;
    int32_t precision;
    bool zero_fill;
    bool wide;
    bool group;
    bool group_always;
    bool plus;
    bool dash_zero;
    bool blank_zero;
};

int32_t format_list(char* destination, int32_t capacity, const char* format, FormatArgs args);

// Word building for typed arguments: 32-bit integers and texts take one
// word, 64-bit integers two. Addresses go in as 64-bit values (address_word).
template <class T>
struct WordCount {
    static constexpr int32_t value = 1;
};
template <>
struct WordCount<int64_t> {
    static constexpr int32_t value = 2;
};
template <>
struct WordCount<uint64_t> {
    static constexpr int32_t value = 2;
};

inline void put_words(FormatWord*& out, int32_t value) { *out++ = static_cast<uint32_t>(value); }
inline void put_words(FormatWord*& out, uint32_t value) { *out++ = value; }
inline void put_words(FormatWord*& out, uint64_t value) {
    *out++ = static_cast<uint32_t>(value);
    *out++ = static_cast<uint32_t>(value >> 32);
}
inline void put_words(FormatWord*& out, int64_t value) { put_words(out, static_cast<uint64_t>(value)); }
inline void put_words(FormatWord*& out, TextArg text) { *out++ = text.word; }
inline void put_words(FormatWord*& out, const char* text) { *out++ = TextArg(text).word; }

inline uint64_t address_word(const volatile void* address) { return reinterpret_cast<uintptr_t>(address); }

template <int32_t Count>
struct WordList {
    FormatWord words[Count + 1];  // one spare, so that an empty list is no empty array
    int32_t count;

    FormatArgs args() const { return FormatArgs{words, count, 0}; }
};

template <class... A>
WordList<(WordCount<A>::value + ... + 0)> make_words(const A&... values) {
    WordList<(WordCount<A>::value + ... + 0)> list{};
    FormatWord* out = list.words;
    (put_words(out, values), ...);
    list.count = static_cast<int32_t>(out - list.words);
    return list;
}

template <class... A>
int32_t format_text(char* destination, int32_t capacity, const char* format, const A&... values) {
    auto list = make_words(values...);
    return format_list(destination, capacity, format, list.args());
}
