// Field scanning.
#include "text/scan.h"

namespace {

constexpr int64_t LOWEST_INT32 = -2147483648LL;
constexpr int64_t HIGHEST_INT32 = 2147483647LL;

}  // namespace

const char* skip_blanks(const char* text) {
    while (is_blank(*text)) ++text;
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

// Digits that always fit a 64-bit magnitude.
constexpr int32_t ONE_PASS_DIGITS = 18;

constexpr uint64_t POWERS_OF_TEN[FIXED_POINT_MAX_PLACES + 1] = {1,      10,      100,      1000,      10000,
                                                                100000, 1000000, 10000000, 100000000, 1000000000};

// The value of a digit, or 10 and more for any other character: one
// comparison tells a digit.
uint32_t digit_value(char character) { return static_cast<uint32_t>(static_cast<unsigned char>(character)) - '0'; }

}  // namespace

int32_t read_fixed_point(const char* text, const char** end, int32_t places, int32_t* value) {
    if (places > FIXED_POINT_MAX_PLACES) places = FIXED_POINT_MAX_PLACES;
    if (places < 0) places = 0;
    const char* position = skip_blanks(text);
    bool negative = *position == '-';
    if (negative) ++position;
    // One pass: the integer digits and the first `places` fraction digits
    // make the truncated magnitude; the digit behind them rounds it.
    uint64_t magnitude = 0;
    const char* integer_digits = position;
    for (uint32_t digit; (digit = digit_value(*position)) < 10; ++position) magnitude = magnitude * 10 + digit;
    int32_t digit_count = static_cast<int32_t>(position - integer_digits);
    int32_t scaled = 0;
    char rounding_digit = '0';
    if (*position == '.') {
        const char* fraction = ++position;
        for (uint32_t digit; scaled < places && (digit = digit_value(*position)) < 10; ++position, ++scaled) {
            magnitude = magnitude * 10 + digit;
        }
        if (scaled == places && is_digit(*position)) rounding_digit = *position;
        while (is_digit(*position)) ++position;
        digit_count += static_cast<int32_t>(position - fraction);
    }
    if (end != nullptr) *end = position;
    if (digit_count > FIXED_POINT_MAX_DIGITS) return READ_OUT_OF_RANGE;
    if (digit_count == 0) return READ_NO_DIGITS;
    // Longer numbers may not fit 64 bits: they go the general way, through their text.
    if (digit_count > ONE_PASS_DIGITS) return read_fixed_point_by_text(text, end, places, value);
    const uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    // Scaling only grows a magnitude; up to the limit, scaled by 10^9 it still fits 64 bits.
    if (magnitude > limit) return READ_OUT_OF_RANGE;
    magnitude *= POWERS_OF_TEN[places - scaled];
    if (magnitude > limit) return READ_OUT_OF_RANGE;
    if (rounding_digit >= '5') ++magnitude;
    if (magnitude > limit) return READ_OUT_OF_RANGE;
    // In unsigned arithmetic, so that 2147483648 negates without overflow.
    if (value != nullptr)
        *value =
            static_cast<int32_t>(negative ? 0U - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude));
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
