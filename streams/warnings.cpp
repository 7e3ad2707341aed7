// Warning boxes.
#include "streams/warnings.h"

#include "literals/descramble.h"
#include "literals/fixed_texts.h"

// Shows message boxes, among them those for reads and writes on a missing stream, with texts built
// in stack buffers of BOX_CAPACITY bytes and captions descrambled for each box.
void warning_box(platform::Window owner, uint32_t type, const char* caption, const char* format, FormatArgs args) {
    char message[BOX_CAPACITY];
    format_list(message, BOX_CAPACITY, format, args);
    platform::message_box(owner, message, descramble_literal(caption).text(), type, platform::BoxText::message);
}

void show_missing_stream_write(const void* bytes, int32_t count, platform::BoxText kind) {
    const char* data = static_cast<const char*>(bytes);
    char text[BOX_CAPACITY];
    int32_t length = 0;
    // Ends at the first NUL, so the bytes a, NUL, b show as a alone, and keeps one byte for the
    // terminator.
    while (length < count && length < BOX_CAPACITY - 1 && data[length] != '\0') {
        text[length] = data[length];
        ++length;
    }
    text[length] = '\0';
    platform::message_box(nullptr, text, descramble_literal(WRITE_NULL_CAPTION).text(), WARNING_BOX_TYPE, kind);
}

void show_missing_stream_read(int32_t count) {
    warning_box(nullptr, WARNING_BOX_TYPE, READ_NULL_CAPTION, READ_NULL_FORMAT, count);
}
