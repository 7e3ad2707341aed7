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
const char* read_value_and_separator(const char* position, const char* limit, const char** end, int32_t* value,
                                     int32_t* result) {
    int32_t read = read_fixed_point_within(position, limit, end, FIXED_POINT_PLACES, value);
    *result = read;
    if (read != READ_OK) return nullptr;
    if (ends_line_text(**end)) return nullptr;
    return *end + 1;
}

// The label: the first token behind position, without its enclosing double
// quotes, found and measured in the line itself; its length, or -1 when
// there is no token.
int32_t find_label(const char* position, const char* limit, const char** label) {
    const Token token = first_line_token(position, limit);
    if (token.begin == nullptr) return -1;
    *label = token.text;
    return static_cast<int32_t>(token.end - token.text);
}

}  // namespace

LineFields read_line_fields(const char* line) { return read_line_fields(line, line + txt_length(line) + 1); }

POINTREC_FLATTEN LineFields read_line_fields(const char* line, const char* limit) {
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
    const char* label = nullptr;
    int32_t label_length = find_label(position, limit, &label);
    return {.missing = label_length < 0 ? LineField::label : LineField::none,
            .number_result = READ_OK,
            .first_end = first_end,
            .second_end = second_end,
            .first_value = first_value,
            .second_value = second_value,
            .label = label,
            .label_length = label_length};
}
