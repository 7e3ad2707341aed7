// The transfers on the standard streams; what the owner of the transfers
// answers with a failure is reported here.
#include "streams/streams.h"

#include "platform/compiler.h"
#include "streams/record_fields.h"
#include "streams/reports.h"
#include "streams/transfer.h"
#include "streams/warnings.h"
#include "text/line_scan.h"

using platform::Handle;

int32_t read_bytes(Handle handle, void* buffer, int32_t count) {
    if (handle == nullptr) {
        show_missing_stream_read(count);
        return 0;
    }
    ReadResult result = transfer_read(run_transfer, handle, buffer, count);
    if (failed(result.failure)) report_failure(result.failure);
    return result.count;
}

int32_t read_line(Handle handle, char* buffer, int32_t capacity) {
    const char* line = buffer;
    const char* readable = nullptr;
    int32_t length = take_line(handle, buffer, capacity, &line, &readable);
    if (length >= 0 && line != buffer) {
        copy_run(buffer, line, static_cast<uint32_t>(length));
        buffer[length] = '\0';
    }
    return length;
}

POINTREC_LINE_PATH int32_t take_line(Handle handle, char* buffer, int32_t capacity, const char** line,
                                     const char** readable) {
    *line = buffer;
    if (capacity <= 1) {
        buffer[0] = '\0';
        *readable = buffer + 1;
        return 0;
    }
    transfer_begin_line(run_transfer);
    if (handle != nullptr && transfer_reads_ahead(run_transfer, handle)) {
        int32_t length = transfer_take_line_in_window(run_transfer, capacity, line, readable);
        if (length >= 0) return length;
        ReadResult result = transfer_read_line_ahead(run_transfer, buffer, capacity);
        if (failed(result.failure)) report_failure(result.failure);
        *readable = buffer + (result.count < 0 ? 0 : result.count) + 1;
        return result.count;
    }
    int32_t length = 0;
    while (length < capacity - 1) {
        char byte = 0;
        if (read_bytes(handle, &byte, 1) == 0) {
            if (length == 0) return -1;
            break;
        }
        if (byte == '\n') break;
        if (byte != '\r') buffer[length++] = byte;
    }
    buffer[length] = '\0';
    *readable = buffer + length + 1;
    return length;
}

namespace {

// A write on a missing stream moves nothing and shows its bytes in a
// warning, once the records before it have gone out.
int32_t warn_of_missing_write(const void* bytes, int32_t count, platform::BoxText kind) {
    TransferFailure failure = transfer_flush(run_transfer);
    if (failed(failure)) report_failure(failure);
    show_missing_stream_write(bytes, count, kind);
    return 0;
}

}  // namespace

namespace {

int32_t write_at_site(Handle handle, const void* bytes, int32_t count, const void* site) {
    if (handle == nullptr) {
        return warn_of_missing_write(bytes, count, platform::BoxText::data);
    }
    WriteResult result = transfer_write(run_transfer, handle, bytes, count, site);
    if (failed(result.failure)) report_failure(result.failure);
    return result.written;
}

}  // namespace

// Kept out of line: its return address tells the call site.
POINTREC_NOINLINE int32_t write_bytes(Handle handle, const void* bytes, int32_t count) {
    return write_at_site(handle, bytes, count, POINTREC_RETURN_ADDRESS());
}

int32_t write_record_field(Handle handle, uint32_t field, const void* bytes, int32_t count) {
    return write_at_site(handle, bytes, count, &RECORD_FIELDS[field]);
}

// On a missing stream a text's chunks show as a message, whose line breaks
// are its own, not as bytes of data.
int32_t write_text(Handle handle, TextArg text) {
    return write_translated(text, [handle](const void* bytes, int32_t count) {
        if (handle == nullptr) return warn_of_missing_write(bytes, count, platform::BoxText::message);
        return write_bytes(handle, bytes, count);
    });
}

POINTREC_LINE_PATH unsigned char* stage_record(Handle handle, uint32_t size) {
    if (handle == nullptr) return nullptr;
    // Only the kind is set here: the rest is filled in when a flush fails.
    TransferFailure failure;
    failure.kind = TransferFailure::Kind::none;
    unsigned char* at = transfer_stage_record(run_transfer, handle, size, &failure);
    if (failed(failure)) report_failure(failure);
    return at;
}

static_assert(STAGED_SLACK <= BATCH_SLACK, "the batch has the room behind a record that its callers may write");

void exit_program(int32_t status) {
    TransferFailure failure = transfer_flush(run_transfer);
    if (failed(failure)) report_failure(failure);
    transfer_end(run_transfer, static_cast<uint32_t>(status));
}
