// Records and lines as the companion programs show them: values with their
// five places, bytes shown safely, and a record written back as a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "-3.25000": the fixed-point value with its five places.
std::string fixed_point_text(int32_t value);

// The bytes in double quotes; backslash and double quote escaped with a
// backslash, control bytes and bytes 0x7F to 0xFF as \xHH.
std::string quoted_text(std::string_view bytes);

// A record as pointrec-dump shows it: "1.00000 -2.50000 \"label\"".
std::string shown_record(int32_t first_value, int32_t second_value, std::string_view label);

// A CSV field (RFC 4180): as it is, or in double quotes, each double quote
// doubled, when it holds a comma, a double quote, a CR or an LF.
std::string csv_field(std::string_view bytes);

// A JSON string: valid UTF-8 as it is, but for the double quote and the
// backslash (escaped with a backslash) and control bytes; those and every
// byte that is not part of valid UTF-8 as \u00HH. Reading back gives the
// character U+00HH for such a byte, not the byte itself.
std::string json_string(std::string_view bytes);

// "1 character", "2 characters".
std::string counted(uint64_t count, const char* thing);

// A line (without its LF) that the program converts into a record with these
// values and label, checked with the program's own line reading and fields;
// false when the label allows none (it holds a NUL, CR or LF, begins with a
// double quote, holds both a blank and a double quote, or is too long for a
// line). Every label the program writes allows one.
bool record_as_line(int32_t first_value, int32_t second_value, std::string_view label, std::string* line);
