// The conversion loop and the parsing of one line.
#include "app/conversion.h"

#include "app/point_record.h"
#include "literals/fixed_texts.h"
#include "streams/formatted_output.h"
#include "streams/streams.h"
#include "text/scan.h"

namespace {

// One number, then exactly one separator character of any kind. Returns the
// position behind the separator, or null when the line does not go on.
const char* read_value_and_separator(const char* position, int32_t* value) {
    const char* end = nullptr;
    if (read_fixed_point(position, &end, FIXED_POINT_PLACES, value) != READ_OK) return nullptr;
    if (*end == '\0') return nullptr;
    return end + 1;
}

// The label: the first token behind position, without its enclosing double
// quotes, found and measured in the line itself; its length, or -1 when
// there is no token.
int32_t find_label(const char* position, const char** label) {
    const char* from = skip_blanks(position);
    if (*from == '\0') return -1;
    const char* end = from;
    if (*from == '"') {
        for (end = ++from; *end != '"' && *end != '\0'; ++end) {
        }
    } else {
        while (*end != '\0' && !is_blank(*end)) ++end;
    }
    *label = from;
    return static_cast<int32_t>(end - from);
}

}  // namespace

bool convert_line(const char* line) {
    int32_t first_value = 0;
    int32_t second_value = 0;
    const char* position = read_value_and_separator(line, &first_value);
    if (position == nullptr) return false;
    position = read_value_and_separator(position, &second_value);
    if (position == nullptr) return false;
    const char* label = nullptr;
    int32_t label_length = find_label(position, &label);
    if (label_length < 0) return false;
    write_point_record(stream_state.output, make_point_record(first_value, second_value, label, label_length));
    return true;
}

void write_banner() {
    write_text(stream_state.error, BANNER_TEXT_1);
    write_text(stream_state.error, BANNER_TEXT_2);
}

void write_summary(int64_t record_count) { write_formatted(stream_state.error, SUMMARY_FORMAT, record_count); }

int32_t run_conversion() {
    write_banner();
    // 64 bits: fast transfers pass 2^31 records within minutes.
    int64_t record_count = 0;
    char line[LINE_CAPACITY];
    while (read_line(stream_state.input, line, LINE_CAPACITY) != -1) {
        if (convert_line(line)) ++record_count;
    }
    write_summary(record_count);
    return 0;
}
