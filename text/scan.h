// Field scanning: blanks, blank-separated tokens (a token opened by a double
// quote may hold blanks), signed decimal integers and fixed-point numbers.
// Nothing here changes or descrambles the text it scans.
#pragma once

#include <cstdint>

#include "platform/compiler.h"

inline constexpr int32_t READ_OK = 0;
inline constexpr int32_t READ_OUT_OF_RANGE = 1;
inline constexpr int32_t READ_NO_DIGITS = 2;

inline constexpr int32_t FIXED_POINT_MAX_DIGITS = 80;
inline constexpr int32_t FIXED_POINT_MAX_PLACES = 9;

// HT, LF, VT, FF, CR and space.
constexpr bool is_blank(char character) { return (character >= 9 && character <= 13) || character == ' '; }

// Every blank, and the NUL, is below this byte: one comparison (one per byte
// of a word) tells a byte at or above it is neither.
inline constexpr unsigned char BLANK_BOUND = 33;

// The value of a digit, or 10 and more for any other character: one
// comparison tells a digit.
constexpr uint32_t digit_value(char character) {
    return static_cast<uint32_t>(static_cast<unsigned char>(character)) - '0';
}
constexpr bool is_digit(char character) { return digit_value(character) < 10; }

// Whether a character behind a digit may belong to its number: a digit or
// the point. Bytes '.' to '9' are the point, '/' and the digits: one
// comparison tells, '/' taken along.
constexpr bool may_go_on_after_digit(char character) {
    return static_cast<unsigned char>(character - '.') <= '9' - '.';
}

// Whether text starts with a lone digit: a digit with nothing behind it
// that may belong to its number, so that the number is that digit. Reads
// text[1] only behind a digit.
constexpr bool is_lone_digit(const char* text) { return is_digit(text[0]) && !may_go_on_after_digit(text[1]); }

// A lone digit's value scaled by 10^places, for places below 9: below 10^9
// it is within the range of either sign.
constexpr int32_t lone_digit_value(char digit, int32_t places) {
    int32_t value = static_cast<int32_t>(digit_value(digit));
    for (int32_t place = 0; place < places; ++place) value *= 10;
    return value;
}

// What ends the text a scan goes through: a text ends at its NUL; a line's
// text, read where it lies among the bytes that follow it, also at the LF or
// CR behind it. TEXT_ENDS holds those bytes, the NUL first.
enum class TextEnd : int32_t { nul, line };
inline constexpr char TEXT_ENDS[] = {'\0', '\n', '\r'};
constexpr int32_t text_end_count(TextEnd kind) { return kind == TextEnd::nul ? 1 : 3; }

template <TextEnd kind>
constexpr bool ends_text(char character) {
    for (int32_t i = 0; i < text_end_count(kind); ++i) {
        if (character == TEXT_ENDS[i]) return true;
    }
    return false;
}
constexpr bool ends_line_text(char character) { return ends_text<TextEnd::line>(character); }

// The first position at or after text that holds no blank.
const char* skip_blanks(const char* text);
// The first non-blank position at or after text, or null when only blanks remain.
const char* next_token(const char* text);
// The last character (inclusive) of the token that starts at start.
const char* token_end(const char* start);

// Copies token n (the first for n below 2) without its enclosing quotes.
// Returns 0, or 1 when there are fewer than n tokens (destination untouched).
// Room: the token's length + 1 bytes; a buffer as large as the text's suffices.
int32_t get_token(const char* text, int32_t n, char* destination);

// A token as the scans find it: its first character (an opening quote
// included), its characters without the enclosing quotes (from text up to
// end) and its last character (a closing quote included). begin is null
// where no token is.
struct Token {
    const char* begin;
    const char* text;
    const char* end;
    const char* last;
};

// The first token at or after text in a line's text, its characters looked
// at many at a time where that many may be read before limit.
POINTREC_LINE_PATH Token first_line_token(const char* text, const char* limit);

// READ_OK, READ_OUT_OF_RANGE (end not set) or READ_NO_DIGITS (value 0).
// end and value may be null.
int32_t read_integer(const char* text, const char** end, int32_t* value);

// A decimal number scaled by 10^places (places clamped to 0..9), rounded half
// away from zero on the first dropped digit. The end is always set; end and
// value may be null.
int32_t read_fixed_point(const char* text, const char** end, int32_t places, int32_t* value);

// The same for an end and value that are not null, reading digits many at a
// time where that many characters lie before limit (one at a time for a limit
// at or before text): any byte before limit may be read.
// The blanks before the number are skipped up to the end of a line's text.
POINTREC_LINE_PATH int32_t read_fixed_point_within(const char* text, const char* limit, const char** end,
                                                   int32_t places, int32_t* value);

// The number right at text when it is of the common shape (a sign or a
// digit first, fewer than eight integer digits, a fraction of any length),
// read as read_fixed_point_within reads it, with places below 8; -1 where
// that reading has to decide (a blank first, another shape, fewer than 17
// bytes before limit), having stored nothing. Without SSE2 every number
// without a blank in front is read, the general way.
POINTREC_LINE_PATH int32_t read_common_number(const char* text, const char* limit, int32_t places, const char** end,
                                              int32_t* value);
