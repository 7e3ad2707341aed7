// The fatal reports that end a run: a write that fell short, a read that
// failed. They sit on top of the transfers, whose failures they report.
#pragma once

#include <cstdint>

#include "format/format.h"
#include "platform/platform.h"
#include "streams/transfer.h"

inline constexpr int32_t REPORT_CAPACITY = 4096;
// Room for the system's words for an error.
inline constexpr uint32_t REASON_CAPACITY = 256;

// Writes the opening text, the message and the closing text to standard
// error, then ends the process with status 1. Its own writes are never
// reported: a failing standard error does not hold the report up.
[[noreturn]] void fatal_report(const char* format, FormatArgs args);

template <class... A>
[[noreturn]] void fatal_report(const char* format, const A&... values) {
    auto list = make_words(values...);
    fatal_report(format, list.args());
}

// The report of the first write that fell short, with the figures and call
// site its own write would have shown; the run ends with status 1.
[[noreturn]] void report_write_failure(const void* location, platform::Handle handle, const void* data,
                                       int32_t requested, uint32_t written);

// A read that failed for a reason other than the end of its input: reported
// like a failed write, and the run ends with status 1.
[[noreturn]] void report_read_failure(platform::Handle handle, uint32_t error_code);

// Reports whichever failure the transfers answered with.
[[noreturn]] void report_failure(const TransferFailure& failure);
