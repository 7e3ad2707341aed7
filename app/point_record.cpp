// Writing a record field by field, each multi-byte field little-endian
// whatever the host's byte order.
#include "app/point_record.h"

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
    const uint32_t blocks = (size + 15) / 16;
    if (record.readable - record.label < static_cast<int64_t>(blocks) * 16) {
        copy_run(reinterpret_cast<char*>(destination), record.label, size);
        return;
    }
    for (uint32_t block = 0; block < blocks; ++block) {
        POINTREC_COPY_BYTES(destination + 16 * block, record.label + 16 * block, 16);
    }
}

}  // namespace

void write_point_record(platform::Handle handle, const PointRecord& record) {
    const uint32_t label_size = static_cast<uint32_t>(record.label_length);
    const uint32_t sizes[5] = {1, 4, 4, 4, label_size + 1};
    // A record is staged whole or not at all, so a stop never splits one.
    if (unsigned char* at = stage_record_fields(handle, sizes)) {
        at[0] = record.type;
        store_little_endian_32(at + 1, record.total_length);
        store_little_endian_32(at + 5, static_cast<uint32_t>(record.first_value));
        store_little_endian_32(at + 9, static_cast<uint32_t>(record.second_value));
        copy_label(at + 13, record);
        at[13 + label_size] = '\0';
        return;
    }
    unsigned char total_length[4];
    unsigned char first_value[4];
    unsigned char second_value[4];
    store_little_endian_32(total_length, record.total_length);
    store_little_endian_32(first_value, static_cast<uint32_t>(record.first_value));
    store_little_endian_32(second_value, static_cast<uint32_t>(record.second_value));
    char label[LINE_CAPACITY];
    copy_run(label, record.label, label_size);
    label[label_size] = '\0';
    write_bytes(handle, &record.type, 1);
    write_bytes(handle, total_length, 4);
    write_bytes(handle, first_value, 4);
    write_bytes(handle, second_value, 4);
    write_bytes(handle, label, record.label_length + 1);
    learn_record_fields(handle);
}
