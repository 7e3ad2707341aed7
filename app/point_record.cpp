// Writing a record field by field, each multi-byte field little-endian
// whatever the host's byte order.
#include "app/point_record.h"

#include "streams/output_batch.h"
#include "streams/streams.h"

namespace {

struct LittleEndian32 {
    unsigned char bytes[4];
};

LittleEndian32 little_endian(uint32_t value) {
    return LittleEndian32{{static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                           static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)}};
}

}  // namespace

PointRecord make_point_record(int32_t first_value, int32_t second_value, const char* label, int32_t label_length) {
    return PointRecord{
        RECORD_TYPE_POINT, static_cast<uint32_t>(label_length) + RECORD_FIXED_BYTES, first_value, second_value, label,
        label_length};
}

void write_point_record(platform::Handle handle, const PointRecord& record) {
    LittleEndian32 total_length = little_endian(record.total_length);
    LittleEndian32 first_value = little_endian(static_cast<uint32_t>(record.first_value));
    LittleEndian32 second_value = little_endian(static_cast<uint32_t>(record.second_value));
    // A record is staged whole or not at all, so a stop never splits one.
    reserve_output(handle, record.total_length, 5);
    write_bytes(handle, &record.type, 1);
    write_bytes(handle, total_length.bytes, 4);
    write_bytes(handle, first_value.bytes, 4);
    write_bytes(handle, second_value.bytes, 4);
    write_bytes(handle, record.label, record.label_length + 1);
}
