// Field scanning.
#include "text/scan.h"

#include "text/byte_blocks.h"
#include "text/word_scan.h"

namespace {

constexpr int64_t LOWEST_INT32 = -2147483648LL;
constexpr int64_t HIGHEST_INT32 = 2147483647LL;

#if defined(__SSE2__)
// One bit per byte of the sixteen at text that is below 33: every blank and
// NUL, with the other control characters.
uint32_t low_byte_bits(const char* text) { return mask_bits(static_cast<Mask16>(load_sixteen(text) < sixteen_of(33))); }

// One bit per byte of the sixteen at text that is a double quote or ends a line's text.
uint32_t quote_or_end_bits(const char* text) {
    const Bytes16 bytes = load_sixteen(text);
    return mask_bits(static_cast<Mask16>((bytes == sixteen_of('"')) | (bytes == sixteen_of(0)) |
                                         (bytes == sixteen_of('\n')) | (bytes == sixteen_of('\r'))));
}
#endif

// Where the first byte below 33 (every blank and NUL, with the other control
// characters) lies among the bytes at position that may be looked at
// together: sixteen with SSE2, else eight; offset equals looked_at when none
// of them is one. None are looked at where fewer may be read.
struct LowByte {
    uint32_t offset;
    uint32_t looked_at;
};

POINTREC_ALWAYS_INLINE LowByte first_low_byte(const char* position, const char* limit) {
    if (limit == nullptr) return {0, 0};
#if defined(__SSE2__)
    if (limit - position >= 16) {
        const uint32_t bits = low_byte_bits(position);
        return {bits == 0 ? 16 : trailing_zero_bits(bits), 16};
    }
#endif
    if (limit - position >= 8) {
        const uint64_t flags = bytes_below(load_word(position), 33);
        return {flags == 0 ? 8 : first_flagged(flags), 8};
    }
    return {0, 0};
}

}  // namespace

const char* find_blank_or_end(const char* text, const char* limit) {
    const char* position = text;
    for (;;) {
        const LowByte low = first_low_byte(position, limit);
        position += low.offset;
        if (low.looked_at != 0 && low.offset == low.looked_at) continue;
        // Here a blank or NUL ends the label; another control character is part of it.
        if (*position == '\0' || is_blank(*position)) return position;
        ++position;
    }
}

const char* find_quote_or_end(const char* text, const char* limit) {
    const char* position = text;
#if defined(__SSE2__)
    while (limit != nullptr && limit - position >= 16) {
        const uint32_t bits = quote_or_end_bits(position);
        if (bits != 0) return position + trailing_zero_bits(bits);
        position += 16;
    }
#endif
    while (limit != nullptr && limit - position >= 8) {
        const uint64_t word = load_word(position);
        const uint64_t flags =
            bytes_equal(word, '"') | bytes_equal(word, 0) | bytes_equal(word, '\n') | bytes_equal(word, '\r');
        if (flags != 0) return position + first_flagged(flags);
        position += 8;
    }
    while (*position != '"' && !ends_line_text(*position)) ++position;
    return position;
}

const char* skip_blanks(const char* text) {
    // Most fields start at once: one comparison tells no blank is there.
    if (static_cast<unsigned char>(*text) > ' ') return text;
    while (is_blank(*text)) ++text;
    return text;
}

const char* skip_line_blanks(const char* text) {
    if (static_cast<unsigned char>(*text) > ' ') return text;
    while (is_blank(*text) && !ends_line_text(*text)) ++text;
    return text;
}

const char* next_token(const char* text) {
    const char* start = skip_blanks(text);
    return *start == '\0' ? nullptr : start;
}

const char* token_end(const char* start) {
    if (*start == '"') {
        const char* position = start + 1;
        while (*position != '"' && *position != '\0') ++position;
        return *position == '"' ? position : position - 1;
    }
    const char* position = start;
    while (position[1] != '\0' && !is_blank(position[1])) ++position;
    return position;
}

int32_t get_token(const char* text, int32_t n, char* destination) {
    const char* search = text;
    const char* first = nullptr;
    const char* last = nullptr;
    int32_t rounds = n < 1 ? 1 : n;
    for (int32_t round = 0; round < rounds; ++round) {
        first = next_token(search);
        if (first == nullptr) return 1;
        last = token_end(first);
        search = last + 1;
    }
    int32_t length = static_cast<int32_t>(last - first + 1);
    const char* copy_from = first;
    if (*first == '"') {
        // The opening quote goes, and a closing quote with it when one ends the rest.
        ++copy_from;
        --length;
        if (length > 0 && copy_from[length - 1] == '"') --length;
    }
    for (int32_t i = 0; i < length; ++i) destination[i] = copy_from[i];
    destination[length] = '\0';
    return 0;
}

int32_t read_integer(const char* text, const char** end, int32_t* value) {
    if (value != nullptr) *value = 0;
    const char* position = skip_blanks(text);
    bool negative = *position == '-';
    if (negative) ++position;
    // Accumulated below zero, where -2147483648 fits; saturates once past it.
    int64_t accumulated = 0;
    bool out_of_range = false;
    const char* digits = position;
    for (; is_digit(*position); ++position) {
        if (!out_of_range) {
            accumulated = accumulated * 10 - (*position - '0');
            if (accumulated < LOWEST_INT32) out_of_range = true;
        }
    }
    if (!out_of_range && !negative && -accumulated > HIGHEST_INT32) out_of_range = true;
    if (out_of_range) return READ_OUT_OF_RANGE;
    if (end != nullptr) *end = position;
    if (position == digits) return READ_NO_DIGITS;
    if (value != nullptr) *value = static_cast<int32_t>(negative ? accumulated : -accumulated);
    return READ_OK;
}

namespace {

constexpr uint64_t POWERS_OF_TEN[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
// A magnitude past this is out of range whatever follows: scaling only grows it.
constexpr uint64_t HIGHEST_MAGNITUDE = 2147483648ULL;

// The value of a digit, or 10 and more for any other character: one
// comparison tells a digit.
uint32_t digit_value(char character) { return static_cast<uint32_t>(static_cast<unsigned char>(character)) - '0'; }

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
// first `places` of them are the scaled fraction and the next one rounds it.
POINTREC_ALWAYS_INLINE uint64_t scaled_fraction(uint64_t values, uint32_t run, int32_t places, bool* round_up) {
    values &= (uint64_t{1} << (8 * run)) - 1;
    *round_up = ((values >> (8 * places)) & 0xff) >= 5;
    return places > 0 ? digits_value(values, static_cast<uint32_t>(places)) : 0;
}

// Where the run of digits at position ends, read eight at a time while eight
// characters may be read before limit (null: one at a time). They are added
// to *magnitude until it passes the range, and then only counted.
const char* read_long_digits(const char* position, const char* limit, uint64_t* magnitude) {
    uint64_t value = *magnitude;
    while (limit != nullptr && limit - position >= 8) {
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

// The highest magnitude a number of this sign may have. The sign of one
// number says nothing of the next: computed, not chosen by a branch.
POINTREC_ALWAYS_INLINE uint64_t highest_magnitude(bool negative) {
    return 2147483647ULL + static_cast<uint64_t>(negative);
}

// A magnitude within the range with its sign, negated in unsigned arithmetic
// so that 2147483648 negates without overflow.
POINTREC_ALWAYS_INLINE int32_t signed_value(uint64_t magnitude, bool negative) {
    const uint32_t sign_mask = 0U - static_cast<uint32_t>(negative);
    return static_cast<int32_t>((static_cast<uint32_t>(magnitude) ^ sign_mask) - sign_mask);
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
    const uint32_t point_bits = mask_bits(static_cast<Mask16>(shape == sixteen_of('.' - '0'))) >> negative;
    // The bits above the sixteen are no digits.
    const uint32_t run = trailing_zero_bits(~digit_bits);
    // Fewer than eight, so that the integer and scaled digits fit the sixteen.
    if (run >= 8) return -1;
    const bool point = ((point_bits >> run) & 1) != 0;
    const uint32_t fraction_run = point ? trailing_zero_bits(~(digit_bits >> (run + 1))) : 0;
    // A fraction that reaches the last byte looked at may go on.
    if (fraction_run >= 8 || static_cast<uint32_t>(negative) + run + 1 + fraction_run >= 16) return -1;
    if (end != nullptr) *end = digits + run + (point ? 1 + fraction_run : 0);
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
                                       (digits[run + 1 + static_cast<uint32_t>(places)] >= '5'));
    if (magnitude > highest_magnitude(negative)) return READ_OUT_OF_RANGE;
    if (value != nullptr) *value = signed_value(magnitude, negative);
    return READ_OK;
}
#endif

}  // namespace

int32_t read_fixed_point(const char* text, const char** end, int32_t places, int32_t* value) {
    return read_fixed_point_within(skip_blanks(text), nullptr, end, places, value);
}

int32_t read_fixed_point_within(const char* text, const char* limit, const char** end, int32_t places, int32_t* value) {
    if (places > FIXED_POINT_MAX_PLACES) places = FIXED_POINT_MAX_PLACES;
    if (places < 0) places = 0;
    const char* position = skip_line_blanks(text);
    // Stepped over without a branch: signs come in no order to foresee.
    const bool negative = *position == '-';
    position += static_cast<int32_t>(negative);
    // A lone digit (the next character no digit or point) is its own value.
    if (is_digit(position[0]) && !is_digit(position[1]) && position[1] != '.') {
        if (end != nullptr) *end = position + 1;
        const uint64_t magnitude = uint64_t{digit_value(position[0])} * POWERS_OF_TEN[places];
        if (magnitude > highest_magnitude(negative)) return READ_OUT_OF_RANGE;
        if (value != nullptr) *value = signed_value(magnitude, negative);
        return READ_OK;
    }
    // Where eight characters may be read, many are looked at at once.
    const bool wide = limit != nullptr && limit - position >= 8;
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
    // its digits are only counted. Without a limit digits go one at a time.
    uint64_t magnitude = 0;
    const char* integer_digits = position;
    uint64_t values = 0;
    uint32_t run = 8;
    if (wide) run = leading_digit_count(values = digit_values(load_word(position)));
    if (run < 8) {
        magnitude = run_value(values, run);
        position += run;
    } else {
        for (uint32_t count = 0, digit; count < 8 && (digit = digit_value(*position)) < 10; ++position, ++count)
            magnitude = magnitude * 10 + digit;
        if (digit_value(*position) < 10) position = read_long_digits(position, limit, &magnitude);
    }
    const bool past_range = magnitude > HIGHEST_MAGNITUDE;
    int32_t digit_count = static_cast<int32_t>(position - integer_digits);
    int32_t scaled = 0;
    bool round_up = false;
    if (*position == '.') {
        const char* fraction = ++position;
        run = 8;
        if (places < 8 && limit != nullptr && limit - position >= 8)
            run = leading_digit_count(values = digit_values(load_word(position)));
        if (run < 8) {
            magnitude = magnitude * POWERS_OF_TEN[places] + scaled_fraction(values, run, places, &round_up);
            scaled = places;
            position += run;
        } else {
            for (uint32_t digit; scaled < places && (digit = digit_value(*position)) < 10; ++position, ++scaled) {
                magnitude = magnitude * 10 + digit;
            }
            round_up = scaled == places && digit_value(*position) >= 5 && digit_value(*position) < 10;
            if (is_digit(*position)) position = skip_digits(position, limit);
        }
        digit_count += static_cast<int32_t>(position - fraction);
    }
    if (end != nullptr) *end = position;
    if (digit_count > FIXED_POINT_MAX_DIGITS) return READ_OUT_OF_RANGE;
    if (digit_count == 0) return READ_NO_DIGITS;
    const uint64_t highest = highest_magnitude(negative);
    // Scaling only grows a magnitude; up to the range, scaled by up to 10^9,
    // it still fits 64 bits.
    if (past_range) return READ_OUT_OF_RANGE;
    magnitude *= POWERS_OF_TEN[places - scaled];
    if (magnitude > highest) return READ_OUT_OF_RANGE;
    if (round_up) ++magnitude;
    if (magnitude > highest) return READ_OUT_OF_RANGE;
    if (value != nullptr) *value = signed_value(magnitude, negative);
    return READ_OK;
}

int32_t read_fixed_point_by_text(const char* text, const char** end, int32_t places, int32_t* value) {
    const char* start = skip_blanks(text);
    const char* position = start;
    bool negative = *position == '-';
    if (negative) ++position;
    int32_t digit_count = 0;
    for (; is_digit(*position); ++position) ++digit_count;
    bool has_point = *position == '.';
    if (has_point) {
        ++position;
        for (; is_digit(*position); ++position) ++digit_count;
    }
    if (end != nullptr) *end = position;
    if (digit_count > FIXED_POINT_MAX_DIGITS) return READ_OUT_OF_RANGE;
    if (digit_count == 0) return READ_NO_DIGITS;
    if (places > FIXED_POINT_MAX_PLACES) places = FIXED_POINT_MAX_PLACES;
    if (places < 0) places = 0;

    // The number's text, its fraction padded and cut to `places` digits and
    // its point removed, is read back as an integer.
    char scratch[FIXED_POINT_SCRATCH];
    int32_t length = 0;
    for (const char* copy = start; copy != position; ++copy) scratch[length++] = *copy;
    if (!has_point) scratch[length++] = '.';
    int32_t point = 0;
    while (scratch[point] != '.') ++point;
    for (int32_t i = 0; i <= places; ++i) scratch[length++] = '0';
    char rounding_digit = scratch[point + 1 + places];
    for (int32_t i = 0; i < places; ++i) scratch[point + i] = scratch[point + 1 + i];
    scratch[point + places] = '\0';

    // An empty integer part with no places left reads as no digits: zero.
    int32_t truncated = 0;
    if (read_integer(scratch, nullptr, &truncated) == READ_OUT_OF_RANGE) return READ_OUT_OF_RANGE;
    int64_t rounded = truncated;
    if (rounding_digit >= '5') rounded += negative ? -1 : 1;
    if (rounded < LOWEST_INT32 || rounded > HIGHEST_INT32) return READ_OUT_OF_RANGE;
    if (value != nullptr) *value = static_cast<int32_t>(rounded);
    return READ_OK;
}
