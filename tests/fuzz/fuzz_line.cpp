// Fuzz target: fuzz bytes as standard input, read line by line through the
// fake platform and converted; every record written must keep its invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion.h"
#include "app/point_record.h"
#include "platform/fake.h"
#include "streams/stream_names.h"
#include "streams/streams.h"
#include "streams/transfer.h"

namespace {

// Aborting makes the fuzzer keep the input as a crash, and unlike assert it still checks in a
// build with NDEBUG.
void require(bool condition) {
    if (!condition) std::abort();
}

// The bytes of the writes recorded from call number first on (a call a byte
// read: they are looked at as recorded).
std::vector<std::string_view> writes_since(size_t first) {
    std::vector<std::string_view> writes;
    const std::vector<fake::Record>& calls = fake::records();
    for (size_t i = first; i < calls.size(); ++i) {
        if (calls[i].kind == fake::CallKind::write) writes.push_back(fake::record_bytes(calls[i]));
    }
    return writes;
}

// Checks the five writes of one record.
void check_record(const std::vector<std::string_view>& writes) {
    require(writes.size() == 5);
    const std::string_view type = writes[0];
    const std::string_view length = writes[1];
    const std::string_view label = writes[4];
    require(type.size() == 1 && type[0] == RECORD_TYPE_POINT);
    require(length.size() == 4 && writes[2].size() == 4 && writes[3].size() == 4);
    uint32_t total = 0;
    for (int i = 3; i >= 0; --i) total = (total << 8) | static_cast<unsigned char>(length[i]);
    require(!label.empty() && label.back() == '\0');
    size_t label_length = label.size() - 1;
    require(total == label_length + RECORD_FIXED_BYTES);
    require(label_length < static_cast<size_t>(LINE_CAPACITY));
    for (size_t i = 0; i < label_length; ++i) require(label[i] != '\0' && label[i] != '\r' && label[i] != '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fake::Script script;
    script.input.assign(reinterpret_cast<const char*>(data), size);
    fake::reset(script);
    transfer_reset(run_transfer);
    stream_state = StreamState{fake::INPUT_HANDLE, fake::OUTPUT_HANDLE, fake::ERROR_HANDLE};
    char line[LINE_CAPACITY];
    for (;;) {
        std::memset(line, 0x5a, sizeof line);
        int32_t length = read_line(fake::INPUT_HANDLE, line, LINE_CAPACITY);
        if (length < 0) break;
        require(length < LINE_CAPACITY && line[length] == '\0');
        for (int32_t i = 0; i < length; ++i) require(line[i] != '\r' && line[i] != '\n');
        size_t before = fake::records().size();
        bool converted = convert_line(line);
        if (converted) {
            check_record(writes_since(before));
        } else {
            require(writes_since(before).empty());
        }
    }
    return 0;
}
