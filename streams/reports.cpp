// Fatal reports.
#include "streams/reports.h"

#include "literals/fixed_texts.h"
#include "streams/standard_streams.h"
#include "streams/stream_names.h"
#include "streams/text_chunks.h"
#include "streams/warnings.h"

namespace {

// A text of the report on standard error; a short write of it is not reported again.
void write_report_text(TextArg text) {
    write_translated(text, [](const void* bytes, int32_t count) {
        if (stream_state.error == nullptr) {
            show_missing_stream_write(bytes, count, platform::BoxText::message);
            return 0;
        }
        // Only the count is kept: a failure of this write must not go to report_failure, which
        // would lead back here through fatal_report.
        return transfer_write(run_transfer, stream_state.error, bytes, count, nullptr).written;
    });
}

}  // namespace

void fatal_report(const char* format, FormatArgs args) {
    write_report_text(FATAL_OPENING_TEXT);
    char message[REPORT_CAPACITY];
    format_list(message, REPORT_CAPACITY, format, args);
    write_report_text(message);
    write_report_text(FATAL_CLOSING_TEXT);
    // Nothing is staged by now: the owner answers with a failure only once
    // the records before it are out, or a write of them fell short.
    transfer_end(run_transfer, 1);
}

void report_write_failure(const void* location, platform::Handle handle, const void* data, int32_t requested,
                          uint32_t written) {
    char name[NAME_CHARS + 1];
    lookup_stream_name(handle, name);
    fatal_report(WRITE_FAILURE_FORMAT, address_word(location), address_word(handle), address_word(data), requested,
                 written, name);
}

void report_read_failure(platform::Handle handle, uint32_t error_code) {
    char name[NAME_CHARS + 1];
    lookup_stream_name(handle, name);
    char reason[REASON_CAPACITY];
    if (platform::system_error_text(error_code, reason, REASON_CAPACITY)) {
        // If this call came back, the same failure would be reported a second time below, without
        // its reason.
        fatal_report(READ_FAILURE_EXPLAINED_FORMAT, name, error_code, static_cast<const char*>(reason));
    }
    fatal_report(READ_FAILURE_FORMAT, name, error_code);
}

void report_failure(const TransferFailure& failure) {
    // A read error goes no further than this line. Any other kind is taken for a write failure,
    // described by its site, data and byte counts.
    if (failure.kind == TransferFailure::Kind::read_error) report_read_failure(failure.handle, failure.error_code);
    report_write_failure(failure.site, failure.handle, failure.data, failure.requested, failure.written);
}
