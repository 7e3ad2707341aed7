// The conversion loop: each line read, its fields taken, its record written.
#include "app/conversion.h"

#include "app/line_fields.h"
#include "app/point_record.h"
#include "literals/fixed_texts.h"
#include "platform/compiler.h"
#include "streams/formatted_output.h"
#include "streams/streams.h"
#include "streams/whole_lines.h"
#include "text/primitives.h"

// Cut into a line buffer as reading it would cut it, so that no field runs
// past what a record's writer has room for; its NUL is the last byte read.
bool convert_line(const char* line) {
    char piece[LINE_CAPACITY];
    txt_copy_max(piece, line, LINE_CAPACITY - 1);
    LineShapeGuess guess;
    return convert_line(piece, piece + txt_length(piece) + 1, guess);
}

namespace {

// The record the line makes, where it makes one.
POINTREC_LINE_PATH bool read_line_record(const char* line, const char* readable, LineShapeGuess& guess,
                                         PointRecord* record) {
    LineFields fields = read_line_fields(line, readable, guess);
    if (fields.missing != LineField::none) return false;
    *record = make_point_record(fields.first_value, fields.second_value, fields.label, fields.label_length, readable);
    return true;
}

}  // namespace

POINTREC_LINE_PATH bool convert_line(const char* line, const char* readable, LineShapeGuess& guess) {
    PointRecord record;
    if (!read_line_record(line, readable, guess, &record)) return false;
    write_point_record(stream_state.output, record);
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
    char buffer[LINE_CAPACITY];
    const char* line = buffer;
    const char* readable = buffer;
    LineShapeGuess guess;
    // A line's record where it lies in the window, staged at once.
    const auto convert_in_window = [&guess](const char* text, const char* behind, const auto& stage) {
        PointRecord record;
        if (!read_line_record(text, behind, guess, &record)) return false;
        fill_point_record(stage(record.total_length), record);
        return true;
    };
    while (take_line(stream_state.input, buffer, LINE_CAPACITY, &line, &readable) != -1) {
        if (convert_line(line, readable, guess)) ++record_count;
        // The lines behind it that lie whole in the window, on the straight road.
        record_count += convert_whole_lines(LINE_CAPACITY - 1, convert_in_window);
    }
    write_summary(record_count);
    return 0;
}
