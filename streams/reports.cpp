// Formatted output, warning boxes and fatal reports.
#include "streams/reports.h"

#include "literals/descramble.h"
#include "literals/fixed_texts.h"
#include "streams/stream_names.h"
#include "streams/streams.h"

bool write_failure_armed = true;

void write_formatted(platform::Handle handle, const char* format, FormatArgs args) {
    char message[FORMAT_CAPACITY];
    format_list(message, FORMAT_CAPACITY, format, args);
    write_text(handle, message);
}

void warning_box(platform::Window owner, uint32_t type, const char* caption, const char* format, FormatArgs args) {
    char message[BOX_CAPACITY];
    format_list(message, BOX_CAPACITY, format, args);
    platform::message_box(owner, message, descramble_literal(caption).text(), type);
}

void fatal_report(const char* format, FormatArgs args) {
    write_text(stream_state.error, FATAL_OPENING_TEXT);
    char message[REPORT_CAPACITY];
    format_list(message, REPORT_CAPACITY, format, args);
    write_text(stream_state.error, message);
    write_text(stream_state.error, FATAL_CLOSING_TEXT);
    exit_program(1);
}

void report_write_failure(const void* location, platform::Handle handle, const void* data, int32_t requested,
                          uint32_t written) {
    if (!write_failure_armed) return;
    // Cleared first: a short write of the report itself is not reported again.
    write_failure_armed = false;
    char name[NAME_CHARS + 1];
    lookup_stream_name(handle, name);
    fatal_report(WRITE_FAILURE_FORMAT, address_word(location), address_word(handle), address_word(data), requested,
                 written, name);
}

void report_read_failure(platform::Handle handle, uint32_t error_code) {
    write_failure_armed = false;
    char name[NAME_CHARS + 1];
    lookup_stream_name(handle, name);
    fatal_report(READ_FAILURE_FORMAT, name, error_code);
}

void show_missing_stream_write(const void* bytes, int32_t count) {
    const char* data = static_cast<const char*>(bytes);
    char text[BOX_CAPACITY];
    int32_t length = 0;
    while (length < count && length < BOX_CAPACITY - 1 && data[length] != '\0') {
        text[length] = data[length];
        ++length;
    }
    text[length] = '\0';
    platform::message_box(nullptr, text, descramble_literal(WRITE_NULL_CAPTION).text(), WARNING_BOX_TYPE);
}
