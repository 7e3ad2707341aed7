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

// One bit per byte of bytes that is a blank of a line's text: space, HT, VT
// and FF (LF and CR end it).
POINTREC_ALWAYS_INLINE uint32_t line_blank_bits(Bytes16 bytes) {
    return mask_bits(static_cast<Mask16>((bytes == sixteen_of(' ')) | (bytes == sixteen_of('\t')) |
                                         (bytes == sixteen_of('\v')) | (bytes == sixteen_of('\f'))));
}

// Every byte that ends a line's text (NUL, LF and CR) is below this one.
constexpr unsigned char LINE_END_BOUND = 14;
static_assert(TEXT_ENDS[0] < LINE_END_BOUND && TEXT_ENDS[1] < LINE_END_BOUND && TEXT_ENDS[2] < LINE_END_BOUND,
              "the ends of a line's text lie below LINE_END_BOUND");

// One bit per byte of the sixteen at text that is a double quote or may end
// a text of this kind: its NUL, and for a line's text every byte below
// LINE_END_BOUND, one comparison for its three ends (the other control
// characters among them are told apart where one is found).
template <TextEnd kind>
uint32_t quote_or_end_bits(const char* text) {
    const Bytes16 bytes = load_sixteen(text);
    const Mask16 quotes = static_cast<Mask16>(bytes == sixteen_of(QUOTE));
    if (kind == TextEnd::nul) return mask_bits(quotes | static_cast<Mask16>(bytes == sixteen_of(0)));
    return mask_bits(quotes | static_cast<Mask16>(bytes < sixteen_of(LINE_END_BOUND)));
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
    // Thirty-two bytes a round where they may be read: a long label pays one
    // test and one loop end for two blocks.
    for (; limit - position >= 32; position += 32) {
        uint32_t bits = quote_or_end_bits<kind>(position) | quote_or_end_bits<kind>(position + 16) << 16;
        for (; bits != 0; bits &= bits - 1) {
            const char* found = position + trailing_zero_bits(bits);
            if (*found == QUOTE || ends_text<kind>(*found)) return found;
        }
    }
    for (; limit - position >= 16; position += 16) {
        for (uint32_t bits = quote_or_end_bits<kind>(position); bits != 0; bits &= bits - 1) {
            const char* found = position + trailing_zero_bits(bits);
            if (*found == QUOTE || ends_text<kind>(*found)) return found;
        }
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

// The blanks in front of a field of a line's text, sixteen bytes at a time
// where that many may be read before limit: a right-aligned column pads
// its numbers with a run of them.
POINTREC_ALWAYS_INLINE const char* skip_line_blanks_within(const char* text, const char* limit) {
    if (static_cast<unsigned char>(*text) >= BLANK_BOUND) return text;
#if defined(__SSE2__)
    for (; limit - text >= 16; text += 16) {
        const uint32_t blanks = line_blank_bits(load_sixteen(text));
        if (blanks != 0xFFFF) return text + trailing_zero_bits(~blanks);
    }
#endif
    return skip_blanks_in<TextEnd::line>(text);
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

POINTREC_LINE_PATH Token first_line_token(const char* text, const char* limit) {
    return first_token_in<TextEnd::line>(text, limit);
}

namespace {

// What stands between a number's integer and fraction digits.
constexpr char POINT = '.';

constexpr uint64_t POWERS_OF_TEN[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// A magnitude past this is out of range whatever follows, the magnitude of
// the most negative value: scaling only grows it.
constexpr uint64_t HIGHEST_MAGNITUDE = 2147483648ULL;

// A "-" in front of the digits makes a number negative; no other sign is
// one. Stepped over without a branch: signs come in no order to foresee.
POINTREC_ALWAYS_INLINE bool take_sign(const char** position) {
    const bool negative = **position == '-';
    *position += static_cast<int32_t>(negative);
    return negative;
}

// READ_OK with the value stored, or READ_OUT_OF_RANGE for a magnitude past
// what a number of its sign may have. The sign of one number says nothing of
// the next: the magnitude (below 2^63, as every reading's is) is negated in
// 64 bits without a branch, and the range is whether the result fits 32.
POINTREC_ALWAYS_INLINE int32_t store_value(uint64_t magnitude, bool negative, int32_t* value) {
    const uint64_t sign_mask = 0 - static_cast<uint64_t>(negative);
    const int64_t signed_magnitude = static_cast<int64_t>((magnitude ^ sign_mask) - sign_mask);
    if (signed_magnitude != static_cast<int32_t>(signed_magnitude)) return READ_OUT_OF_RANGE;
    *value = static_cast<int32_t>(signed_magnitude);
    return READ_OK;
}

// The rounding step: whether the first dropped digit, a digit character,
// rounds the magnitude up (away from zero, the sign being applied after): from
// 5 on it does. Only that digit decides; each reading of a number asks it
// where its own shape says a digit was dropped, and asks nothing where none was.
POINTREC_ALWAYS_INLINE bool rounds_up(char digit) { return digit >= '5'; }

// A lone digit is its own value: the commonest number of short lines, read
// without a block.
POINTREC_ALWAYS_INLINE int32_t read_lone_digit(const char* digits, bool negative, int32_t places, const char** end,
                                               int32_t* value) {
    *end = digits + 1;
    if (places == FIXED_POINT_MAX_PLACES) {
        return store_value(uint64_t{digit_value(digits[0])} * POWERS_OF_TEN[places], negative, value);
    }
    const uint32_t sign_mask = 0U - static_cast<uint32_t>(negative);
    *value = static_cast<int32_t>((static_cast<uint32_t>(lone_digit_value(digits[0], places)) ^ sign_mask) - sign_mask);
    return READ_OK;
}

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

// A fraction whose first run (0 to 8) digit values stand in values, scaled by
// 10^places (places below 8): with the values behind the run made zeros, the
// first `places` of them are the scaled fraction.
POINTREC_ALWAYS_INLINE uint64_t scaled_fraction(uint64_t values, uint32_t run, int32_t places) {
    if (run < 8) values &= (uint64_t{1} << (8 * run)) - 1;
    return places > 0 ? digits_value(values, static_cast<uint32_t>(places)) : 0;
}

#if defined(__SSE2__)
// One bit per byte of the sixteen at text that is a digit.
POINTREC_ALWAYS_INLINE uint32_t digit_bits_at(const char* text) { return mask_bits(digit_lanes(load_sixteen(text))); }
#endif

// Where the run of digits at position ends: a long run is taken sixteen
// digits at a time (SSE2) or eight (a word) while that many characters may be
// read before limit, then one at a time, so that it costs what its digits do.
// Relies on: the text ends (at its NUL, or a line's LF or CR) in no digit.
const char* skip_digits(const char* position, const char* limit) {
#if defined(__SSE2__)
    for (; limit - position >= 16; position += 16) {
        const uint32_t others = ~digit_bits_at(position) & 0xffff;
        if (others != 0) return position + trailing_zero_bits(others);
    }
#endif
    for (; limit - position >= 8; position += 8) {
        const uint32_t count = leading_digit_count(digit_values(load_word(position)));
        if (count < 8) return position + count;
    }
    while (is_digit(*position)) ++position;
    return position;
}

// Where the run of digits at position ends, its digits added to *magnitude
// eight at a time while eight characters may be read before limit, then one
// at a time. Once the magnitude passes the range the rest are only skipped.
// Relies on: *magnitude within the range at the start; up to the range,
// times 10^8, a magnitude still fits 64 bits (below 2^63, as store_value needs).
const char* read_long_digits(const char* position, const char* limit, uint64_t* magnitude) {
    uint64_t value = *magnitude;
    while (limit - position >= 8) {
        const uint64_t values = digit_values(load_word(position));
        const uint32_t count = leading_digit_count(values);
        if (count > 0) value = value * POWERS_OF_TEN[count] + digits_value(values, count);
        position += count;
        if (count < 8 || value > HIGHEST_MAGNITUDE) {
            *magnitude = value;
            return count < 8 ? position : skip_digits(position, limit);
        }
    }
    for (uint32_t digit; (digit = digit_value(*position)) < 10; ++position) {
        if (value <= HIGHEST_MAGNITUDE) value = value * 10 + digit;
    }
    *magnitude = value;
    return position;
}

// Any number, read a word at a time where eight characters may be read
// before limit and one character at a time elsewhere, in one pass: the
// integer digits and the first `places` fraction digits make the truncated
// magnitude, the digit behind them rounds it, the rest are only skipped.
// Relies on: digits is behind the sign; places within 0..9.
int32_t read_number_by_words(const char* digits, const char* limit, bool negative, int32_t places, const char** end,
                             int32_t* value) {
    const char* position = digits;
    uint64_t magnitude = 0;
    uint64_t values = 0;
    // A run of fewer than eight digits from one word; a longer one goes on
    // eight at a time.
    uint32_t run = 8;
    if (limit - position >= 8) run = leading_digit_count(values = digit_values(load_word(position)));
    if (run < 8) {
        magnitude = run_value(values, run);
        position += run;
    } else {
        position = read_long_digits(position, limit, &magnitude);
    }
    const bool past_range = magnitude > HIGHEST_MAGNITUDE;
    int32_t digit_count = static_cast<int32_t>(position - digits);
    int32_t scaled = 0;
    bool round_up = false;
    if (*position == POINT) {
        const char* fraction = ++position;
        if (places < 8 && limit - position >= 8) {
            // The first `places` digits and the one that rounds lie in the word.
            run = leading_digit_count(values = digit_values(load_word(position)));
            magnitude = magnitude * POWERS_OF_TEN[places] + scaled_fraction(values, run, places);
            round_up = run > static_cast<uint32_t>(places) && rounds_up(position[places]);
            scaled = places;
            position = run < 8 ? position + run : skip_digits(position + 8, limit);
        } else {
            for (uint32_t digit; scaled < places && (digit = digit_value(*position)) < 10; ++position, ++scaled) {
                magnitude = magnitude * 10 + digit;
            }
            round_up = scaled == places && is_digit(*position) && rounds_up(*position);
            position = skip_digits(position, limit);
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

#if defined(__SSE2__)
// The shape of a number as bits, bit i for byte i from its sign on (its
// first digit where it has none), of the `known` bytes (1 to 16) from there
// that were looked at together: the points, and the digits' bits plus one,
// each clear above those bytes before the one is added. The sign's bit is
// taken as a digit's, so that it runs on into the digits; adding one clears
// the run of digits from bit 0 on and sets the bit of the first byte behind
// it, at most bit `known`.
struct NumberShape {
    const char* shape;
    uint32_t sign;
    uint32_t digit_bits_plus_one;
    uint32_t point_bits;
    uint32_t known;
};

// A number of the common shape: fewer than eight integer digits and, behind
// a point, a fraction of any length; a result, or -1 when the number is of
// another shape. Its shape comes from bytes looked at together, so that
// where it ends is known before its value is, and does not wait for its
// sign: the next field's reading waits on neither. Its value needs only the
// integer digits and the first `places` + 1 fraction digits, all within the
// sixteen bytes behind the sign; a fraction that runs on past the bytes
// looked at is only skipped, sixteen digits at a time.
// Relies on: any byte of the sixteen behind the sign may be read; places below 8.
POINTREC_ALWAYS_INLINE int32_t read_number_of_shape(const NumberShape& number, const char* limit, int32_t places,
                                                    const char** end, int32_t* value) {
    const char* shape = number.shape;
    const uint32_t sign = number.sign;
    const char* digits = shape + sign;
    const uint32_t digit_bits_plus_one = number.digit_bits_plus_one;
    const uint32_t point_bits = number.point_bits;
    // The bits above the ones looked at are no digits.
    const uint32_t integer_end = trailing_zero_bits(digit_bits_plus_one);
    const uint32_t run = integer_end - sign;
    // Fewer than eight, so that the integer and scaled digits fit the sixteen;
    // and a byte looked at behind them, so that a point there is seen.
    if (run >= 8 || integer_end == number.known) return -1;
    // The point behind the integer digits, if there is one, joins the
    // fraction's digits to them: the number ends at the first byte of neither.
    // Its bit is found without waiting on the run's length, and adding it
    // carries on past it into the fraction's digits, whose run then ends at
    // the lowest bit set: four steps from the bytes' bits to the number's end.
    const uint32_t point_behind = point_bits & digit_bits_plus_one;
    const uint32_t point = point_behind >> integer_end;
    const uint32_t number_end = trailing_zero_bits(digit_bits_plus_one + point_behind);
    uint32_t length = number_end - sign;
    // A fraction that reaches the last of the bytes looked at may go on: the
    // next sixteen mostly hold its end, at most 31 digits from the number's
    // start; a longer one is skipped to its end and may pass the limit.
    if (number_end == number.known) {
        const char* behind = shape + number.known;
        const uint32_t others = limit - behind >= 16 ? ~digit_bits_at(behind) & 0xffff : 0;
        if (others != 0) {
            length = number.known + trailing_zero_bits(others) - sign;
        } else {
            length = static_cast<uint32_t>(skip_digits(behind, limit) - digits);
            if (length - 1 > static_cast<uint32_t>(FIXED_POINT_MAX_DIGITS)) {
                *end = digits + length;
                return READ_OUT_OF_RANGE;
            }
        }
    }
    *end = digits + length;
    const uint32_t fraction_run = length - run - point;
    if (length == point) return READ_NO_DIGITS;
    // The integer digits moved up to the end of the first eight bytes spell
    // the integer part; the first `places` fraction digits (zeros where the
    // fraction is shorter) moved up to the end of the next eight spell the
    // scaled fraction, with no power of ten left to divide out. Non-digits
    // are gone before a digit's low four bits are its value. The digit that
    // rounds is looked at on its own, beside the values rather than behind
    // them: the magnitude then waits on no division.
    const uint32_t kept_places = static_cast<uint32_t>(places);
    const uint32_t kept = fraction_run < kept_places ? fraction_run : kept_places;
    const char* fraction = digits + run + 1;
    const Bytes16 integer_bytes = halves_moved_up(load_eight(digits), 8 - run);
    const Bytes16 fraction_bytes = halves_moved_up(load_eight(fraction) & first_bytes(kept), 8 - kept_places);
    const HalfValues parts = half_digit_values(first_halves(integer_bytes, fraction_bytes) & sixteen_of(0x0f));
    const bool round_up = (fraction_run > kept_places) & rounds_up(fraction[places]);
    const uint64_t magnitude = uint64_t{parts.first} * POWERS_OF_TEN[places] + parts.second + round_up;
    return store_value(magnitude, sign != 0, value);
}

// The shape of the number from shape on: from its sign where negative, else
// from its first digit.
// Relies on: any byte of the sixteen from there on may be read.
POINTREC_ALWAYS_INLINE NumberShape shape_at(const char* shape, bool negative) {
    const Bytes16 bytes = load_sixteen(shape);
    const uint32_t sign = static_cast<uint32_t>(negative);
    // The sign's byte is no digit: its bit and the one added come in one step.
    return {shape, sign, mask_bits(digit_lanes(bytes)) + (sign + 1),
            mask_bits(static_cast<Mask16>(bytes == sixteen_of(POINT))), 16};
}

// The shape of a number behind blanks, as a column of right-aligned numbers
// has them: the blanks, the sign and the shape all from the sixteen bytes at
// text, so that the number's end waits on one load, not on the blanks' end
// and a load behind it. False where the blanks fill the sixteen.
// Relies on: any byte of the sixteen at text may be read.
POINTREC_ALWAYS_INLINE bool shape_behind_blanks(const char* text, NumberShape* number) {
    const Bytes16 bytes = load_sixteen(text);
    const uint32_t start = trailing_zero_bits(~line_blank_bits(bytes));
    if (start == 16) return false;
    const uint32_t sign = (mask_bits(static_cast<Mask16>(bytes == sixteen_of('-'))) >> start) & 1;
    *number = {text + start, sign, (mask_bits(digit_lanes(bytes)) >> start) + (sign + 1),
               mask_bits(static_cast<Mask16>(bytes == sixteen_of(POINT))) >> start, 16 - start};
    return true;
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

POINTREC_LINE_PATH int32_t read_common_number(const char* text, const char* limit, int32_t places, const char** end,
                                              int32_t* value) {
#if defined(__SSE2__)
    const uint32_t first = whole_byte(text);
    if (first < BLANK_BOUND || places < 0 || places >= 8 || limit - text < 17) return -1;
    const bool negative = first == '-';
    const char* digits = text + static_cast<int32_t>(negative);
    // A lone digit is its own value, as the short lines' numbers are. The byte
    // behind it is looked at first: behind most numbers' first digit stands
    // another digit or a point, and that one test tells them apart.
    if (!may_go_on_after_digit(digits[1]) && is_digit(digits[0])) {
        return read_lone_digit(digits, negative, places, end, value);
    }
    // The bytes from the number's start: their load waits on no test of its sign.
    return read_number_of_shape(shape_at(text, negative), limit, places, end, value);
#else
    // Without the blocks, the general reading is this one.
    if (static_cast<unsigned char>(*text) < BLANK_BOUND || places < 0 || places >= 8) return -1;
    return read_fixed_point_within(text, limit, end, places, value);
#endif
}

POINTREC_LINE_PATH int32_t read_fixed_point_within(const char* text, const char* limit, const char** end,
                                                   int32_t places, int32_t* value) {
    if (places > FIXED_POINT_MAX_PLACES) places = FIXED_POINT_MAX_PLACES;
    if (places < 0) places = 0;
    const char* digits = text;
    bool negative = false;
#if defined(__SSE2__)
    // One reading of the common shape, whichever way its bits came, so that
    // the number's reader is inlined once.
    NumberShape number{};
    bool shaped = static_cast<unsigned char>(*text) < BLANK_BOUND && places < 8 && limit - text >= 32 &&
                  shape_behind_blanks(text, &number);
    if (shaped) {
        digits = number.shape + number.sign;
        negative = number.sign != 0;
    } else {
#endif
        digits = skip_line_blanks_within(text, limit);
        negative = take_sign(&digits);
        if (is_lone_digit(digits)) return read_lone_digit(digits, negative, places, end, value);
#if defined(__SSE2__)
        shaped = places < 8 && limit - digits >= 16;
        if (shaped) number = shape_at(digits - static_cast<int32_t>(negative), negative);
    }
    if (shaped) {
        const int32_t result = read_number_of_shape(number, limit, places, end, value);
        if (result >= 0) return result;
    }
#endif
    return read_number_by_words(digits, limit, negative, places, end, value);
}
