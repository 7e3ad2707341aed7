// Formatted messages written to a stream.
#include "streams/formatted_output.h"

#include "streams/streams.h"

void write_formatted(platform::Handle handle, const char* format, FormatArgs args) {
    char message[FORMAT_CAPACITY];
    format_list(message, FORMAT_CAPACITY, format, args);
    write_text(handle, message);
}
