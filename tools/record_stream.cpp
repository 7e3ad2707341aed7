// The record stream read piecewise: the fixed fields first, then the label
// up to its NUL, which must stand where the record's length says.
#include "tools/record_stream.h"

#include <algorithm>
#include <cstring>

#include "app/point_record.h"
#include "text/little_endian.h"
#include "tools/record_text.h"

namespace {

// One less than the record's 14 fixed bytes, because the NUL that ends the label is the fourteenth
// and arrives after it.
constexpr size_t FIXED_FIELDS = 13;  // type, length, two values: the record's bytes in front of its label

// Setting the fault also stops the stream: both entry points return false at once when it is not
// empty. Returning false lets callers report and leave in one statement.
bool fail(RecordStream& stream, const std::string& what) {
    stream.fault = "record " + std::to_string(stream.record_number) + " at byte " +
                   std::to_string(stream.record_start) + ": " + what;
    return false;
}

// A byte that opens text rather than a record: a printable one, a tab or a line end.
bool looks_like_text(unsigned char byte) {
    return (byte >= 0x20 && byte < 0x7f) || byte == '\t' || byte == '\n' || byte == '\r';
}

uint32_t total_length(const RecordStream& stream) { return load_little_endian_32(stream.fixed + 1); }

// The fixed fields so far hold no fault.
bool check_fixed_fields(RecordStream& stream) {
    const unsigned char type = stream.fixed[0];
    // Only the very first byte of the stream gets the text hint; in later records a wrong type
    // byte is reported by its number alone.
    if (type != RECORD_TYPE_POINT && stream.record_start == 0 && looks_like_text(type)) {
        return fail(stream, "looks like text, not records (it opens with " +
                                quoted_text(std::string_view(reinterpret_cast<const char*>(stream.fixed), 1)) +
                                ", byte " + std::to_string(type) + ", not the type byte 2)");
    }
    if (type != RECORD_TYPE_POINT) return fail(stream, "type byte is " + std::to_string(type) + ", not 2");
    // The length occupies bytes 1 to 4, so it can be judged once five bytes are in. Refusing small
    // lengths here keeps the later subtraction of RECORD_FIXED_BYTES from wrapping round to a huge
    // label length.
    if (stream.fixed_count >= 5 && total_length(stream) < RECORD_FIXED_BYTES) {
        return fail(stream, "length " + std::to_string(total_length(stream)) + " is below the 14 fixed bytes");
    }
    return true;
}

StreamRecord finished_record(RecordStream& stream) {
    StreamRecord record = {static_cast<int32_t>(load_little_endian_32(stream.fixed + 5)),
                           static_cast<int32_t>(load_little_endian_32(stream.fixed + 9)), std::move(stream.label)};
    // The stored length is the distance to the next record: one of length 17 at offset 0 puts the
    // next at offset 17.
    stream.record_start += total_length(stream);
    ++stream.record_number;
    stream.fixed_count = 0;
    stream.label_seen = 0;
    stream.nul_place = 0;
    // The label was moved from, which leaves its content unspecified, so it is cleared before the
    // next record appends to it.
    stream.label.clear();
    return record;
}

}  // namespace

bool take_record_bytes(RecordStream& stream, const unsigned char* bytes, size_t count,
                       std::vector<StreamRecord>& records) {
    if (!stream.fault.empty()) return false;
    size_t at = 0;
    while (at < count) {
        if (stream.fixed_count < FIXED_FIELDS) {
            size_t taken = std::min(FIXED_FIELDS - stream.fixed_count, count - at);
            std::memcpy(stream.fixed + stream.fixed_count, bytes + at, taken);
            stream.fixed_count += taken;
            at += taken;
            // Checked after every piece, however short, so a wrong type byte is reported without
            // waiting for the other twelve.
            if (!check_fixed_fields(stream)) return false;
            continue;
        }
        const auto* nul = static_cast<const unsigned char*>(std::memchr(bytes + at, 0, count - at));
        // The label bytes in this piece: up to the NUL, or all that remain when it has not arrived
        // yet.
        size_t span = nul != nullptr ? static_cast<size_t>(nul - (bytes + at)) : count - at;
        const uint64_t label_length = total_length(stream) - RECORD_FIXED_BYTES;
        if (stream.label_seen < label_length) {
            // With length 16 the label has 2 bytes; if "abcd" arrives, "ab" is kept, 'c' becomes
            // nul_place and label_seen reaches 4. Capping here bounds the held label by the
            // record's length even if no NUL ever comes.
            size_t kept = static_cast<size_t>(std::min<uint64_t>(span, label_length - stream.label_seen));
            stream.label.append(reinterpret_cast<const char*>(bytes + at), kept);
            if (kept < span) stream.nul_place = bytes[at + kept];
        } else if (stream.label_seen == label_length && span > 0) {
            stream.nul_place = bytes[at];
        }
        stream.label_seen += span;
        at += span;
        if (nul == nullptr) break;
        ++at;
        // A NUL that comes too early or too late both end here, since label_seen also counts the
        // bytes that were not kept.
        if (stream.label_seen != label_length) {
            return fail(stream, "length " + std::to_string(total_length(stream)) + " disagrees with a label of " +
                                    counted(stream.label_seen, "character") + " (" +
                                    std::to_string(stream.label_seen + RECORD_FIXED_BYTES) + " expected)");
        }
        records.push_back(finished_record(stream));
    }
    return true;
}

bool end_record_stream(RecordStream& stream) {
    if (!stream.fault.empty()) return false;
    // No byte of a further record has come, so the stream ended on a record boundary; an empty
    // stream passes too.
    if (stream.fixed_count == 0) return true;
    if (stream.fixed_count < FIXED_FIELDS) return fail(stream, "the stream ends inside the record's fixed fields");
    const uint32_t length = total_length(stream);
    const uint64_t label_length = length - RECORD_FIXED_BYTES;
    const std::string left = std::to_string(FIXED_FIELDS + stream.label_seen) + " bytes left";
    if (stream.label_seen < label_length) {
        return fail(stream, "the label has no terminating NUL before the stream ends (length " +
                                std::to_string(length) + ", " + left + ")");
    }
    if (stream.label_seen == label_length) {
        return fail(stream, "the stream ends where the label's terminating NUL belongs (length " +
                                std::to_string(length) + ", " + left + ")");
    }
    // The record is whole by its length, but its last byte is no NUL.
    const char shown = static_cast<char>(stream.nul_place);
    // The NUL's offset is the record's last byte: start 0 and length 16 give byte 15, behind 13
    // fixed bytes and 2 label bytes.
    return fail(stream, "byte " + std::to_string(stream.record_start + length - 1) + ", where length " +
                            std::to_string(length) + " puts the terminating NUL, is " +
                            std::to_string(stream.nul_place) + " (" + quoted_text(std::string_view(&shown, 1)) +
                            "), and no NUL follows before the stream ends (" + left + ")");
}
