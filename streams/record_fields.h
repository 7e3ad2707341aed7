// The writes one record is made of, as a program writing each field on its
// own makes them: type, total length, two values, and the label with its NUL.
// Declared once, as data: a record is staged whole, and a write of the batch
// that falls short is charged to the field its first missing byte lies in.
#pragma once

#include <cstdint>

struct RecordField {
    uint32_t offset;  // where the field begins in its record
    uint32_t size;    // its bytes; 0 for the label, which takes the rest
};

inline constexpr uint32_t RECORD_FIELD_COUNT = 5;
// Each entry's address is its field's call site in a short-write report:
// one value per field write, the same whether the record was staged or not.
inline constexpr RecordField RECORD_FIELDS[RECORD_FIELD_COUNT] = {{0, 1}, {1, 4}, {5, 4}, {9, 4}, {13, 0}};
// The bytes of a record with an empty label: its fixed fields and the NUL.
inline constexpr uint32_t SMALLEST_RECORD = 14;
static_assert(RECORD_FIELDS[RECORD_FIELD_COUNT - 1].offset + 1 == SMALLEST_RECORD, "the label ends with its NUL");

// The field that byte `at` of a record lies in.
constexpr uint32_t record_field_at(uint32_t at) {
    uint32_t field = RECORD_FIELD_COUNT - 1;
    while (RECORD_FIELDS[field].offset > at) --field;
    return field;
}

// The bytes of one field of a record of record_size bytes.
constexpr uint32_t record_field_size(uint32_t field, uint32_t record_size) {
    const RecordField& shape = RECORD_FIELDS[field];
    return shape.size != 0 ? shape.size : record_size - shape.offset;
}

static_assert(record_field_at(0) == 0 && record_field_at(4) == 1 && record_field_at(12) == 3 &&
                  record_field_at(13) == 4 && record_field_at(900) == 4,
              "each byte of a record belongs to its field");
