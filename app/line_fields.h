// The fields of one input line as the conversion reads them: two numbers,
// each followed by one separator character, and a label. Kept apart from the
// writing of records so that the line checker decides with the same code.
#pragma once

#include <cstdint>

#include "platform/compiler.h"

// The field that keeps a line from making a record, in the order of reading.
enum class LineField : int32_t { none, first_number, first_separator, second_number, second_separator, label };

struct LineFields {
    LineField missing = LineField::none;  // none: the line makes a record
    int32_t number_result = 0;            // when a number is missing: READ_OUT_OF_RANGE or READ_NO_DIGITS
    const char* first_end = nullptr;      // behind the first number (null when not reached)
    const char* second_end = nullptr;     // behind the second number (null when not reached)
    int32_t first_value = 0;
    int32_t second_value = 0;
    const char* label = nullptr;  // label_length characters inside the line, not followed by a NUL
    int32_t label_length = 0;
};

// What the lines read so far say of the next one's shape. Lines of two
// unsigned lone digits, each with one separator ("3 7 label"), are read
// from where their fields must lie, so that finding a field waits on no byte
// before it; once a line is not of that shape, the next LONE_DIGITS_RETRY
// lines are read without trying it, so that other shapes, or lone digits
// mixed with signs, cost a countdown a line and no wrongly guessed branch.
// Lines whose two numbers are of the common shape right where their fields
// start are guessed the same way, and read without the tests that blanks,
// other shapes and lone digits need.
struct LineShapeGuess {
    uint32_t lines_before_lone_digits = 0;
    uint32_t lines_before_common_numbers = 0;
};
inline constexpr uint32_t LONE_DIGITS_RETRY = 256;
inline constexpr uint32_t COMMON_NUMBERS_RETRY = 256;

// Reads the fields of a line whose text ends at its first NUL, LF or CR (a
// line from the read-ahead window is followed by its LF or CR LF and the next
// lines, a line taken out of the input by a NUL); missing names the first field
// that does not read, and the fields behind it keep their defaults. A number
// that does not read still has its end (the scanner always sets it).
LineFields read_line_fields(const char* line);
// The same, where every byte before limit may be read (the line's NUL
// included), so that its fields are scanned eight bytes at a time.
POINTREC_LINE_PATH LineFields read_line_fields(const char* line, const char* limit);
// The same, the shape guessed from the lines before: the fields are the same
// whatever the guess, only the time taken differs.
POINTREC_LINE_PATH LineFields read_line_fields(const char* line, const char* limit, LineShapeGuess& guess);
