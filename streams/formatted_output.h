// Formatted messages written to a stream.
#pragma once

#include <cstdint>

#include "format/format.h"
#include "platform/platform.h"

inline constexpr int32_t FORMAT_CAPACITY = 2048;

void write_formatted(platform::Handle handle, const char* format, FormatArgs args);

// Given a FormatArgs, overload resolution prefers the plain function above to this template, so
// the inner call formats instead of recursing.
template <class... A>
void write_formatted(platform::Handle handle, const char* format, const A&... values) {
    auto list = make_words(values...);
    write_formatted(handle, format, list.args());
}
