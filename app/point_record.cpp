// Writing a record field by field, each multi-byte field little-endian
// whatever the host's byte order.
#include "app/point_record.h"

#include "platform/compiler.h"
#include "streams/record_fields.h"
#include "streams/streams.h"
#include "text/line_scan.h"
#include "text/little_endian.h"

PointRecord make_point_record(int32_t first_value, int32_t second_value, const char* label, int32_t label_length,
                              const char* readable) {
    return PointRecord{RECORD_TYPE_POINT,
                       static_cast<uint32_t>(label_length) + RECORD_FIXED_BYTES,
                       first_value,
                       second_value,
                       label,
                       label_length,
                       readable};
}

namespace {

// The label into a staged record: sixteen bytes at a time where the label's
// line may be read that far, the last block running on into the room behind
// the record (the NUL and what is staged next go over it); else byte for byte.
static_assert(STAGED_SLACK >= 15, "a block past the label's end stays within the room behind the record");

void copy_label(unsigned char* destination, const PointRecord& record) {
    const uint32_t size = static_cast<uint32_t>(record.label_length);
    const int64_t readable = record.readable - record.label;
    // Most labels are one block.
    if (size <= 16 && readable >= 16) {
        POINTREC_COPY_BYTES(destination, record.label, 16);
        return;
    }
    const uint32_t blocks = (size + 15) / 16;
    if (readable < static_cast<int64_t>(blocks) * 16) {
        copy_run(reinterpret_cast<char*>(destination), record.label, size);
        return;
    }
    for (uint32_t block = 0; block < blocks; ++block) {
        POINTREC_COPY_BYTES(destination + 16 * block, record.label + 16 * block, 16);
    }
}

// The fields before the label, at their offsets in the record.
void store_fixed_fields(unsigned char* fields, const PointRecord& record) {
    fields[RECORD_FIELDS[0].offset] = record.type;
    store_little_endian_32(fields + RECORD_FIELDS[1].offset, record.total_length);
    store_little_endian_32(fields + RECORD_FIELDS[2].offset, static_cast<uint32_t>(record.first_value));
    store_little_endian_32(fields + RECORD_FIELDS[3].offset, static_cast<uint32_t>(record.second_value));
}

constexpr uint32_t LABEL_AT = RECORD_FIELDS[RECORD_FIELD_COUNT - 1].offset;

}  // namespace

POINTREC_LINE_PATH void fill_point_record(unsigned char* at, const PointRecord& record) {
    store_fixed_fields(at, record);
    copy_label(at + LABEL_AT, record);
    at[LABEL_AT + static_cast<uint32_t>(record.label_length)] = '\0';
}

POINTREC_LINE_PATH void write_point_record(platform::Handle handle, const PointRecord& record) {
    // Staged whole, the record's bytes go straight into the batch.
    if (unsigned char* at = stage_record(handle, record.total_length)) {
        fill_point_record(at, record);
        return;
    }
    // Each field a write of its own, the label with its NUL.
    const uint32_t label_size = static_cast<uint32_t>(record.label_length);
    unsigned char fixed[LABEL_AT];
    store_fixed_fields(fixed, record);
    char label[LINE_CAPACITY];
    copy_run(label, record.label, label_size);
    label[label_size] = '\0';
    for (uint32_t field = 0; field + 1 < RECORD_FIELD_COUNT; ++field) {
        write_record_field(handle, field, fixed + RECORD_FIELDS[field].offset,
                           static_cast<int32_t>(record_field_size(field, record.total_length)));
    }
    write_record_field(handle, RECORD_FIELD_COUNT - 1, label, record.label_length + 1);
}
