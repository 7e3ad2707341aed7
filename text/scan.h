// Field scanning: blanks, blank-separated tokens (a token opened by a double
// quote may hold blanks), signed decimal integers and fixed-point numbers.
// Nothing here changes or descrambles the text it scans.
#pragma once

#include <cstdint>

inline constexpr int32_t READ_OK = 0;
inline constexpr int32_t READ_OUT_OF_RANGE = 1;
inline constexpr int32_t READ_NO_DIGITS = 2;

inline constexpr int32_t FIXED_POINT_MAX_DIGITS = 80;
inline constexpr int32_t FIXED_POINT_MAX_PLACES = 9;
inline constexpr int32_t FIXED_POINT_SCRATCH = 100;

// HT, LF, VT, FF, CR and space.
inline bool is_blank(char character) { return (character >= 9 && character <= 13) || character == ' '; }
inline bool is_digit(char character) { return character >= '0' && character <= '9'; }

// Whether a character ends a line's text: its NUL, or the LF or CR behind a
// line that is read where it lies among the bytes that follow it.
inline bool ends_line_text(char character) { return character == '\0' || character == '\n' || character == '\r'; }

// The first blank or NUL at or after text; characters are looked at many at
// a time where that many may be read before limit.
const char* find_blank_or_end(const char* text, const char* limit);
// The first double quote or end of a line's text at or after text, the same way.
const char* find_quote_or_end(const char* text, const char* limit);

// The first position at or after text that holds no blank.
const char* skip_blanks(const char* text);
// The same, stopping at the end of a line's text: an LF or CR is not skipped.
const char* skip_line_blanks(const char* text);
// The first non-blank position at or after text, or null when only blanks remain.
const char* next_token(const char* text);
// The last character (inclusive) of the token that starts at start.
const char* token_end(const char* start);

// Copies token n (the first for n below 2) without its enclosing quotes.
// Returns 0, or 1 when there are fewer than n tokens (destination untouched).
// Room: the token's length + 1 bytes; a buffer as large as the text's suffices.
int32_t get_token(const char* text, int32_t n, char* destination);

// READ_OK, READ_OUT_OF_RANGE (end not set) or READ_NO_DIGITS (value 0).
// end and value may be null.
int32_t read_integer(const char* text, const char** end, int32_t* value);

// A decimal number scaled by 10^places (places clamped to 0..9), rounded half
// away from zero on the first dropped digit. The end is always set.
int32_t read_fixed_point(const char* text, const char** end, int32_t places, int32_t* value);

// The same, reading digits many at a time where that many characters lie
// before limit (null: one at a time): any byte before limit may be read. The
// blanks before the number are skipped up to the end of a line's text.
int32_t read_fixed_point_within(const char* text, const char* limit, const char** end, int32_t places, int32_t* value);

// The same, by way of the number's text read back as an integer: the
// general way, which the one pass is held to by the tests.
int32_t read_fixed_point_by_text(const char* text, const char** end, int32_t places, int32_t* value);
