// Formatted output, warning boxes and the fatal reports that end a run.
#pragma once

#include <cstdint>

#include "format/format.h"
#include "platform/platform.h"

inline constexpr int32_t FORMAT_CAPACITY = 2048;
inline constexpr int32_t BOX_CAPACITY = 1024;
inline constexpr int32_t REPORT_CAPACITY = 4096;

// No buttons beyond OK: a warning that comes to the front.
inline constexpr uint32_t WARNING_BOX_TYPE = platform::BOX_SET_FOREGROUND | platform::BOX_ICON_WARNING;

// Set from process start until the first short write, which is reported once.
extern bool write_failure_armed;

void write_formatted(platform::Handle handle, const char* format, FormatArgs args);
void warning_box(platform::Window owner, uint32_t type, const char* caption, const char* format, FormatArgs args);
// Writes the opening text, the message and the closing text to standard
// error, then ends the process with status 1.
[[noreturn]] void fatal_report(const char* format, FormatArgs args);

template <class... A>
void write_formatted(platform::Handle handle, const char* format, const A&... values) {
    auto list = make_words(values...);
    write_formatted(handle, format, list.args());
}
template <class... A>
void warning_box(platform::Window owner, uint32_t type, const char* caption, const char* format, const A&... values) {
    auto list = make_words(values...);
    warning_box(owner, type, caption, format, list.args());
}
template <class... A>
[[noreturn]] void fatal_report(const char* format, const A&... values) {
    auto list = make_words(values...);
    fatal_report(format, list.args());
}

// Returns at once once a failure has been reported; otherwise reports this
// one and does not return.
void report_write_failure(const void* location, platform::Handle handle, const void* data, int32_t requested,
                          uint32_t written);

// A read that failed for a reason other than the end of its input: reported
// like a failed write, and the run ends with status 1.
[[noreturn]] void report_read_failure(platform::Handle handle, uint32_t error_code);

// The warning box of a write to a missing stream: the bytes themselves, up
// to the first NUL and at most BOX_CAPACITY - 1 of them, taken literally.
void show_missing_stream_write(const void* bytes, int32_t count);
