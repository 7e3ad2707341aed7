// Reading one line's fields: a number, one separator character of any kind,
// a number, one separator character, and the first token behind it.
#include "app/line_fields.h"

#include "app/point_record.h"
#include "platform/compiler.h"
#include "text/primitives.h"
#include "text/scan.h"

namespace {

// One number, then exactly one separator character. Returns the
// position behind the separator, or null when the line does not go on.
POINTREC_LINE_PATH const char* read_value_and_separator(const char* position, const char* limit, const char** end,
                                                        int32_t* value, int32_t* result) {
    int32_t read = read_fixed_point_within(position, limit, end, FIXED_POINT_PLACES, value);
    *result = read;
    if (read != READ_OK) return nullptr;
    if (ends_line_text(**end)) return nullptr;
    return *end + 1;
}

// The fields of a line whose numbers read, with the label: the first token
// behind position, without its enclosing double quotes, found and measured
// in the line itself.
POINTREC_LINE_PATH LineFields with_label(const char* first_end, const char* second_end, int32_t first_value,
                                         int32_t second_value, const char* position, const char* limit) {
    const Token token = first_line_token(position, limit);
    const bool found = token.begin != nullptr;
    return {.missing = found ? LineField::none : LineField::label,
            .number_result = READ_OK,
            .first_end = first_end,
            .second_end = second_end,
            .first_value = first_value,
            .second_value = second_value,
            .label = token.text,
            .label_length = found ? static_cast<int32_t>(token.end - token.text) : -1};
}

static_assert(FIXED_POINT_PLACES < FIXED_POINT_MAX_PLACES, "a lone digit's value needs no range check");

// The first four bytes of "3 7 label": two unsigned lone digits, each with a
// separator behind it that does not end the line's text. Where the four may
// be read they are told apart together, with one branch for all of them.
bool starts_with_lone_digits(const char* line, const char* limit) {
    if (limit - line < 4) return false;
    const auto separates = [](char character) {
        return !(may_go_on_after_digit(character) || ends_line_text(character));
    };
    const bool first_digit = is_digit(line[0]);
    const bool first_separator = separates(line[1]);
    const bool second_digit = is_digit(line[2]);
    const bool second_separator = separates(line[3]);
    return first_digit & first_separator & second_digit & second_separator;
}

}  // namespace

LineFields read_line_fields(const char* line) { return read_line_fields(line, line + txt_length(line) + 1); }

LineFields read_line_fields(const char* line, const char* limit) {
    LineShapeGuess guess;
    return read_line_fields(line, limit, guess);
}

POINTREC_FLATTEN LineFields read_line_fields(const char* line, const char* limit, LineShapeGuess& guess) {
    if (guess.lines_before_lone_digits == 0) {
        if (starts_with_lone_digits(line, limit)) {
            return with_label(line + 1, line + 3, lone_digit_value(line[0], FIXED_POINT_PLACES),
                              lone_digit_value(line[2], FIXED_POINT_PLACES), line + 4, limit);
        }
        guess.lines_before_lone_digits = LONE_DIGITS_RETRY;
    } else {
        --guess.lines_before_lone_digits;
    }
    if (guess.lines_before_common_numbers == 0) {
        const char* first_end = nullptr;
        const char* second_end = nullptr;
        int32_t first_value = 0;
        int32_t second_value = 0;
        // Anything else, a number out of range included, is left to the reading below.
        if (read_common_number(line, limit, FIXED_POINT_PLACES, &first_end, &first_value) == READ_OK &&
            !ends_line_text(*first_end) &&
            read_common_number(first_end + 1, limit, FIXED_POINT_PLACES, &second_end, &second_value) == READ_OK &&
            !ends_line_text(*second_end)) {
            return with_label(first_end, second_end, first_value, second_value, second_end + 1, limit);
        }
        guess.lines_before_common_numbers = COMMON_NUMBERS_RETRY;
    } else {
        --guess.lines_before_common_numbers;
    }
    // Locals, not the result's members: the numbers' reader stays inlined.
    const char* first_end = nullptr;
    const char* second_end = nullptr;
    int32_t first_value = 0;
    int32_t second_value = 0;
    int32_t result = READ_OK;
    const char* position = read_value_and_separator(line, limit, &first_end, &first_value, &result);
    if (position == nullptr) {
        LineField missing = result != READ_OK ? LineField::first_number : LineField::first_separator;
        return {.missing = missing, .number_result = result, .first_end = first_end};
    }
    position = read_value_and_separator(position, limit, &second_end, &second_value, &result);
    if (position == nullptr) {
        LineField missing = result != READ_OK ? LineField::second_number : LineField::second_separator;
        return {.missing = missing,
                .number_result = result,
                .first_end = first_end,
                .second_end = second_end,
                .first_value = first_value};
    }
    return with_label(first_end, second_end, first_value, second_value, position, limit);
}
