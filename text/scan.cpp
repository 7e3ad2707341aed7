// Field scanning: each rule written once, in pieces that the line's fast
// reader and the general primitives share; the wide reads are only faster
// ways to the same answers.
#include "text/scan.h"

#include "text/byte_blocks.h"
#include "text/word_scan.h"

namespace {

constexpr bool blanks_lie_below_the_bound() {
    for (uint32_t byte = 0; byte < 256; ++byte) {
        const char character = static_cast<char>(byte);
        if ((is_blank(character) || character == '\0') && byte >= BLANK_BOUND) return false;
    }
    return true;
}
static_assert(blanks_lie_below_the_bound(), "a byte at or above BLANK_BOUND is no blank and no NUL");

// What opens a token that may hold blanks, and closes it.
constexpr char QUOTE = '"';

#if defined(__SSE2__)
// One bit per byte of the sixteen at text that is below BLANK_BOUND: every
// blank and NUL, with the other control characters.
uint32_t low_byte_bits(const char* text) {
    return mask_bits(static_cast<Mask16>(load_sixteen(text) < sixteen_of(BLANK_BOUND)));
}

// One bit per byte of the sixteen at text that is a double quote or ends a text of this kind.
template <TextEnd kind>
uint32_t quote_or_end_bits(const char* text) {
    const Bytes16 bytes = load_sixteen(text);
    Mask16 found = static_cast<Mask16>(bytes == sixteen_of(QUOTE));
    for (int32_t i = 0; i < text_end_count(kind); ++i) {
        found |= static_cast<Mask16>(bytes == sixteen_of(static_cast<unsigned char>(TEXT_ENDS[i])));
    }
    return mask_bits(found);
}
#endif

// The same for the eight bytes of word, flagged in their high bits.
template <TextEnd kind>
POINTREC_ALWAYS_INLINE uint64_t quote_or_end_flags(uint64_t word) {
    uint64_t flags = bytes_equal(word, QUOTE);
    for (int32_t i = 0; i < text_end_count(kind); ++i) {
        flags |= bytes_equal(word, static_cast<unsigned char>(TEXT_ENDS[i]));
    }
    return flags;
}

// Where the first byte below BLANK_BOUND lies among the bytes at position
// that may be looked at together: sixteen with SSE2, else eight; offset
// equals looked_at when none of them is one. None are looked at where fewer
// may be read.
struct LowByte {
    uint32_t offset;
    uint32_t looked_at;
};

POINTREC_ALWAYS_INLINE LowByte first_low_byte(const char* position, const char* limit) {
#if defined(__SSE2__)
    if (limit - position >= 16) {
        const uint32_t bits = low_byte_bits(position);
        return {bits == 0 ? 16 : trailing_zero_bits(bits), 16};
    }
#endif
    if (limit - position >= 8) {
        const uint64_t flags = bytes_below(load_word(position), BLANK_BOUND);
        return {flags == 0 ? 8 : first_flagged(flags), 8};
    }
    return {0, 0};
}

// Where a token that does not open with a quote ends: at the first blank or
// the text's end at or after text. A line's LF and CR are blanks, so this
// holds for either kind of text.
const char* find_blank_or_end(const char* text, const char* limit) {
    const char* position = text;
    for (;;) {
        const LowByte low = first_low_byte(position, limit);
        position += low.offset;
        if (low.looked_at != 0 && low.offset == low.looked_at) continue;
        // Another control character is part of the token.
        if (ends_text<TextEnd::nul>(*position) || is_blank(*position)) return position;
        ++position;
    }
}

// Where a token opened by a quote ends: at the first double quote or end of
// the text at or after text.
template <TextEnd kind>
const char* find_quote_or_end(const char* text, const char* limit) {
    const char* position = text;
#if defined(__SSE2__)
    for (; limit - position >= 16; position += 16) {
        const uint32_t bits = quote_or_end_bits<kind>(position);
        if (bits != 0) return position + trailing_zero_bits(bits);
    }
#endif
    for (; limit - position >= 8; position += 8) {
        const uint64_t flags = quote_or_end_flags<kind>(load_word(position));
        if (flags != 0) return position + first_flagged(flags);
    }
    while (*position != QUOTE && !ends_text<kind>(*position)) ++position;
    return position;
}

template <TextEnd kind>
POINTREC_ALWAYS_INLINE const char* skip_blanks_in(const char* text) {
    // Most fields start at once: one comparison tells no blank is there.
    if (static_cast<unsigned char>(*text) >= BLANK_BOUND) return text;
    while (is_blank(*text) && !ends_text<kind>(*text)) ++text;
    return text;
}

// The token whose first character is at begin (neither a blank nor the text's end).
template <TextEnd kind>
POINTREC_ALWAYS_INLINE Token token_at(const char* begin, const char* limit) {
    if (*begin != QUOTE) {
        const char* end = find_blank_or_end(begin, limit);
        return {begin, begin, end, end - 1};
    }
    // Without a closing quote it runs to the text's last character: the
    // opening quote itself when the text ends behind it.
    const char* end = find_quote_or_end<kind>(begin + 1, limit);
    return {begin, begin + 1, end, *end == QUOTE ? end : end - 1};
}

template <TextEnd kind>
POINTREC_ALWAYS_INLINE Token first_token_in(const char* text, const char* limit) {
    const char* begin = skip_blanks_in<kind>(text);
    if (ends_text<kind>(*begin)) return Token{};
    return token_at<kind>(begin, limit);
}

}  // namespace

const char* skip_blanks(const char* text) { return skip_blanks_in<TextEnd::nul>(text); }

// A text that ends at its NUL alone is looked at one character at a time:
// its start as the limit says that nothing behind it is known to be readable.
const char* next_token(const char* text) { return first_token_in<TextEnd::nul>(text, text).begin; }

const char* token_end(const char* start) { return token_at<TextEnd::nul>(start, start).last; }

int32_t get_token(const char* text, int32_t n, char* destination) {
    Token token{};
    const char* search = text;
    const int32_t rounds = n < 1 ? 1 : n;
    for (int32_t round = 0; round < rounds; ++round) {
        token = first_token_in<TextEnd::nul>(search, search);
        if (token.begin == nullptr) return 1;
        search = token.last + 1;
    }
    const int32_t length = static_cast<int32_t>(token.end - token.text);
    for (int32_t i = 0; i < length; ++i) destination[i] = token.text[i];
    destination[length] = '\0';
    return 0;
}

Token first_line_token(const char* text, const char* limit) { return first_token_in<TextEnd::line>(text, limit); }

namespace {

// What stands between a number's integer and fraction digits.
constexpr char POINT = '.';

constexpr uint64_t POWERS_OF_TEN[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The highest magnitude a number of this sign may have. The sign of one
// number says nothing of the next: computed, not chosen by a branch.
POINTREC_ALWAYS_INLINE constexpr uint64_t highest_magnitude(bool negative) {
    return 2147483647ULL + static_cast<uint64_t>(negative);
}

// A magnitude past this is out of range whatever follows: scaling only grows it.
constexpr uint64_t HIGHEST_MAGNITUDE = highest_magnitude(true);

// A "-" in front of the digits makes a number negative; no other sign is
// one. Stepped over without a branch: signs come in no order to foresee.
POINTREC_ALWAYS_INLINE bool take_sign(const char** position) {
    const bool negative = **position == '-';
    *position += static_cast<int32_t>(negative);
    return negative;
}

// A magnitude within the range with its sign, negated in unsigned arithmetic
// so that 2147483648 negates without overflow.
POINTREC_ALWAYS_INLINE int32_t signed_value(uint64_t magnitude, bool negative) {
    const uint32_t sign_mask = 0U - static_cast<uint32_t>(negative);
    return static_cast<int32_t>((static_cast<uint32_t>(magnitude) ^ sign_mask) - sign_mask);
}

// READ_OK with the value stored, or READ_OUT_OF_RANGE for a magnitude past
// what a number of its sign may have.
POINTREC_ALWAYS_INLINE int32_t store_value(uint64_t magnitude, bool negative, int32_t* value) {
    if (magnitude > highest_magnitude(negative)) return READ_OUT_OF_RANGE;
    *value = signed_value(magnitude, negative);
    return READ_OK;
}

// Whether the first dropped digit, a digit character, rounds the magnitude
// up (away from zero): from 5 on it does. Each reading of a number asks it
// where its own shape says a digit was dropped.
POINTREC_ALWAYS_INLINE bool rounds_up(char digit) { return digit >= '5'; }

// The eight characters of word (the first in its lowest bits) as digit
// values: '0' to '9' become 0 to 9, every other character 10 or more.
POINTREC_ALWAYS_INLINE uint64_t digit_values(uint64_t word) { return word ^ (WORD_ONES * '0'); }

// How many of the eight digit values are digits before the first that is
// not, 0 to 8.
POINTREC_ALWAYS_INLINE uint32_t leading_digit_count(uint64_t values) {
    // A value of 10 and more gets its high bit set: its low seven bits plus
    // 118 reach 128, or the bit was set already. No carry leaves a byte.
    const uint64_t flags = (((values & ~WORD_HIGHS) + WORD_ONES * (0x80 - 10)) | values) & WORD_HIGHS;
    return flags == 0 ? 8 : first_flagged(flags);
}

// The number the first count (1 to 8) digit values spell.
POINTREC_ALWAYS_INLINE uint32_t digits_value(uint64_t values, uint32_t count) {
    // The digits to the top, zeros below them: the same value in eight places.
    // Each step joins neighbours in one multiplication: the lower (earlier)
    // one times 10, 100 or 10000, plus the higher, lands in the higher's place.
    uint64_t digits = values << (8 * (8 - count));
    digits = (digits * (10 * 256 + 1)) >> 8;
    digits = ((digits & 0x00ff00ff00ff00ffULL) * (100 * 65536 + 1)) >> 16;
    return static_cast<uint32_t>(((digits & 0x0000ffff0000ffffULL) * (10000 * (uint64_t{1} << 32) + 1)) >> 32);
}

// The number the first run (0 to 7) digit values spell.
POINTREC_ALWAYS_INLINE uint32_t run_value(uint64_t values, uint32_t run) {
    return run == 0 ? 0 : digits_value(values, run);
}

// A fraction whose first run (0 to 7) digit values stand in values, scaled by
// 10^places (places below 8): with the values behind the run made zeros, the
// first `places` of them are the scaled fraction.
POINTREC_ALWAYS_INLINE uint64_t scaled_fraction(uint64_t values, uint32_t run, int32_t places) {
    values &= (uint64_t{1} << (8 * run)) - 1;
    return places > 0 ? digits_value(values, static_cast<uint32_t>(places)) : 0;
}

// Where the run of digits at position ends, read eight at a time while eight
// characters may be read before limit, then one at a time. They are added
// to *magnitude until it passes the range, and then only counted.
const char* read_long_digits(const char* position, const char* limit, uint64_t* magnitude) {
    uint64_t value = *magnitude;
    while (limit - position >= 8) {
        const uint64_t values = digit_values(load_word(position));
        const uint32_t count = leading_digit_count(values);
        // Up to the range, times 10^8, a magnitude still fits 64 bits.
        if (count > 0 && value <= HIGHEST_MAGNITUDE) value = value * POWERS_OF_TEN[count] + digits_value(values, count);
        position += count;
        if (count < 8) {
            *magnitude = value;
            return position;
        }
    }
    for (uint32_t digit; (digit = digit_value(*position)) < 10; ++position) {
        if (value <= HIGHEST_MAGNITUDE) value = value * 10 + digit;
    }
    *magnitude = value;
    return position;
}

// Where the run of digits at position ends, read the same way.
const char* skip_digits(const char* position, const char* limit) {
    uint64_t past_range = HIGHEST_MAGNITUDE + 1;
    return read_long_digits(position, limit, &past_range);
}

#if defined(__SSE2__)
// The inverse of 5^m modulo 2^64: a multiple of 10^m divided by it exactly
// is its m-th right shift times this.
constexpr uint64_t inverse_of_five_power(uint32_t m) {
    uint64_t power = 1;
    for (uint32_t i = 0; i < m; ++i) power *= 5;
    // Each Newton step doubles the bits that are right; the first three are.
    uint64_t inverse = power;
    for (int step = 0; step < 5; ++step) inverse *= 2 - power * inverse;
    return inverse;
}

constexpr uint64_t INVERSE_FIVE_POWERS[16] = {
    inverse_of_five_power(0),  inverse_of_five_power(1),  inverse_of_five_power(2),  inverse_of_five_power(3),
    inverse_of_five_power(4),  inverse_of_five_power(5),  inverse_of_five_power(6),  inverse_of_five_power(7),
    inverse_of_five_power(8),  inverse_of_five_power(9),  inverse_of_five_power(10), inverse_of_five_power(11),
    inverse_of_five_power(12), inverse_of_five_power(13), inverse_of_five_power(14), inverse_of_five_power(15)};
static_assert(INVERSE_FIVE_POWERS[15] * 30517578125ULL == 1, "inverses of the powers of five");

// The end and value of a number of the common shape: fewer than eight integer
// digits at digits, and behind a point fewer than eight fraction digits; a
// result, or -1 when the number is of another shape. Its shape comes from
// the sixteen bytes from its sign on (digits itself when it has none), so that
// where it ends is known before its value is, and does not wait for its sign:
// the next field's reading waits on neither. Any byte of the sixteen at digits
// may be read; places is below 8.
POINTREC_ALWAYS_INLINE int32_t read_short_number(const char* digits, bool negative, int32_t places, const char** end,
                                                 int32_t* value) {
    const Bytes16 shape = load_sixteen(digits - static_cast<int32_t>(negative)) - sixteen_of('0');
    const uint32_t digit_bits = mask_bits(static_cast<Mask16>(shape < sixteen_of(10))) >> negative;
    const uint32_t point_bits = mask_bits(static_cast<Mask16>(shape == sixteen_of(POINT - '0'))) >> negative;
    // The bits above the sixteen are no digits.
    const uint32_t run = trailing_zero_bits(~digit_bits);
    // Fewer than eight, so that the integer and scaled digits fit the sixteen.
    if (run >= 8) return -1;
    const bool point = ((point_bits >> run) & 1) != 0;
    const uint32_t fraction_run = point ? trailing_zero_bits(~(digit_bits >> (run + 1))) : 0;
    // A fraction that reaches the last byte looked at may go on.
    if (fraction_run >= 8 || static_cast<uint32_t>(negative) + run + 1 + fraction_run >= 16) return -1;
    *end = digits + run + (point ? 1 + fraction_run : 0);
    if (run + fraction_run == 0) return READ_NO_DIGITS;
    const Bytes16 values = load_sixteen(digits) - sixteen_of('0');
    // The integer digits moved up over the point and the first `places`
    // fraction digits behind them spell the magnitude in bytes 1 to
    // run + places, with zeros around: sixteen digits that are the
    // magnitude times 10^(15 - run - places).
    const uint32_t kept_fraction = fraction_run < static_cast<uint32_t>(places) ? fraction_run : places;
    const Bytes16 integer = values & first_bytes(run);
    const Bytes16 fraction = values & first_bytes(run + 1 + kept_fraction) & ~first_bytes(run + 1);
    const uint64_t scaled = sixteen_digits_value(bytes_shifted_up(integer) | fraction);
    const uint32_t shift = 15 - run - static_cast<uint32_t>(places);
    uint64_t magnitude = (scaled >> shift) * INVERSE_FIVE_POWERS[shift];
    // The first fraction digit not kept rounds.
    magnitude += static_cast<uint64_t>((fraction_run > static_cast<uint32_t>(places)) &
                                       rounds_up(digits[run + 1 + static_cast<uint32_t>(places)]));
    return store_value(magnitude, negative, value);
}
#endif

}  // namespace

int32_t read_integer(const char* text, const char** end, int32_t* value) {
    if (value != nullptr) *value = 0;
    const char* digits = skip_blanks(text);
    const bool negative = take_sign(&digits);
    // Its start as the limit: one digit at a time, as long as the run is.
    uint64_t magnitude = 0;
    const char* digits_end = read_long_digits(digits, text, &magnitude);
    int32_t read = 0;
    if (store_value(magnitude, negative, &read) != READ_OK) return READ_OUT_OF_RANGE;
    if (end != nullptr) *end = digits_end;
    if (digits_end == digits) return READ_NO_DIGITS;
    if (value != nullptr) *value = read;
    return READ_OK;
}

int32_t read_fixed_point(const char* text, const char** end, int32_t places, int32_t* value) {
    const char* own_end = nullptr;
    int32_t own_value = 0;
    // Its start as the limit: one character at a time.
    return read_fixed_point_within(skip_blanks(text), text, end != nullptr ? end : &own_end, places,
                                   value != nullptr ? value : &own_value);
}

int32_t read_fixed_point_within(const char* text, const char* limit, const char** end, int32_t places, int32_t* value) {
    if (places > FIXED_POINT_MAX_PLACES) places = FIXED_POINT_MAX_PLACES;
    if (places < 0) places = 0;
    const char* position = skip_blanks_in<TextEnd::line>(text);
    const bool negative = take_sign(&position);
    // A lone digit (the next character no digit or point) is its own value.
    if (is_digit(position[0]) && !is_digit(position[1]) && position[1] != POINT) {
        *end = position + 1;
        return store_value(uint64_t{digit_value(position[0])} * POWERS_OF_TEN[places], negative, value);
    }
    // Where eight characters may be read, many are looked at at once.
    const bool wide = limit - position >= 8;
#if defined(__SSE2__)
    if (wide && places < 8 && limit - position >= 16) {
        const int32_t result = read_short_number(position, negative, places, end, value);
        if (result >= 0) return result;
    }
#endif
    // One pass: the integer digits and the first `places` fraction digits
    // make the truncated magnitude; the digit behind them rounds it. A run of
    // fewer than eight digits is read from one word where eight characters
    // may be read; a longer run goes on eight at a time, and past the range
    // its digits are only counted.
    uint64_t magnitude = 0;
    const char* integer_digits = position;
    uint64_t values = 0;
    uint32_t run = 8;
    if (wide) run = leading_digit_count(values = digit_values(load_word(position)));
    if (run < 8) {
        magnitude = run_value(values, run);
        position += run;
    } else {
        position = read_long_digits(position, limit, &magnitude);
    }
    const bool past_range = magnitude > HIGHEST_MAGNITUDE;
    int32_t digit_count = static_cast<int32_t>(position - integer_digits);
    int32_t scaled = 0;
    bool round_up = false;
    if (*position == POINT) {
        const char* fraction = ++position;
        run = 8;
        if (places < 8 && limit - position >= 8) run = leading_digit_count(values = digit_values(load_word(position)));
        if (run < 8) {
            magnitude = magnitude * POWERS_OF_TEN[places] + scaled_fraction(values, run, places);
            round_up = run > static_cast<uint32_t>(places) && rounds_up(position[places]);
            scaled = places;
            position += run;
        } else {
            for (uint32_t digit; scaled < places && (digit = digit_value(*position)) < 10; ++position, ++scaled) {
                magnitude = magnitude * 10 + digit;
            }
            round_up = scaled == places && is_digit(*position) && rounds_up(*position);
            if (is_digit(*position)) position = skip_digits(position, limit);
        }
        digit_count += static_cast<int32_t>(position - fraction);
    }
    *end = position;
    if (digit_count > FIXED_POINT_MAX_DIGITS) return READ_OUT_OF_RANGE;
    if (digit_count == 0) return READ_NO_DIGITS;
    // Scaling only grows a magnitude; up to the range, scaled by up to 10^9
    // and rounded, it still fits 64 bits.
    if (past_range) return READ_OUT_OF_RANGE;
    magnitude = magnitude * POWERS_OF_TEN[places - scaled] + static_cast<uint64_t>(round_up);
    return store_value(magnitude, negative, value);
}
