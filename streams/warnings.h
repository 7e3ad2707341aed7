// Warning boxes: the program's own warnings, and those of a transfer on a
// missing standard stream.
#pragma once

#include <cstdint>

#include "format/format.h"
#include "platform/platform.h"

inline constexpr int32_t BOX_CAPACITY = 1024;

// No buttons beyond OK: a warning that comes to the front.
inline constexpr uint32_t WARNING_BOX_TYPE = platform::BOX_SET_FOREGROUND | platform::BOX_ICON_WARNING;

void warning_box(platform::Window owner, uint32_t type, const char* caption, const char* format, FormatArgs args);

template <class... A>
void warning_box(platform::Window owner, uint32_t type, const char* caption, const char* format, const A&... values) {
    auto list = make_words(values...);
    warning_box(owner, type, caption, format, list.args());
}

// The warning box of a write to a missing stream: the bytes themselves, up
// to the first NUL and at most BOX_CAPACITY - 1 of them, taken literally.
// A text's writes are a message; a record field's are data.
void show_missing_stream_write(const void* bytes, int32_t count, platform::BoxText kind);

// The warning box of a read of count bytes from a missing stream.
void show_missing_stream_read(int32_t count);
