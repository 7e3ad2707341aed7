// The progress line.
#include "streams/progress.h"

#include "format/format.h"
#include "literals/fixed_texts.h"

void progress_start(Progress& progress, bool on, uint64_t now) {
    progress.on = on;
    progress.started = now;
    progress.next_draw = now + PROGRESS_FIRST_MILLISECONDS;
    progress.shown = 0;
}

bool progress_due(Progress& progress, uint64_t now) {
    if (now < progress.next_draw) return false;
    // Counted from now, not from the missed due time, so a late call draws once instead of
    // catching up.
    progress.next_draw = now + PROGRESS_EVERY_MILLISECONDS;
    return true;
}

int32_t progress_line(Progress& progress, char* text, uint64_t bytes, uint64_t records, uint64_t now) {
    // At least 1, so neither division below can divide by zero when the clock has not moved on.
    const uint64_t elapsed = now > progress.started ? now - progress.started : 1;
    // Tenths of a megabyte (10^6 bytes) a second; below one megabyte, whole
    // kilobytes, so that a slow stream does not show as 0.0.
    const uint64_t tenths = bytes / (elapsed * 100);
    // 5,000,000 bytes in 2000 ms give 25 tenths; 1,000,000 give 5, so the rate becomes 500
    // kilobytes.
    const bool slow = tenths < 10;
    const uint64_t shown_rate = slow ? bytes / elapsed : tenths;
    // Capped, since a plain narrowing would wrap to a small rate.
    const uint32_t rate = shown_rate > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(shown_rate);
    int32_t length =
        format_text(text, PROGRESS_CAPACITY, slow ? PROGRESS_SLOW_FORMAT : PROGRESS_FORMAT, bytes, records, rate);
    const int32_t drawn = length - 1;  // without the CR
    // After 40 characters, a line of 37 gets three blanks; the bound keeps a byte for the NUL.
    for (int32_t blank = drawn; blank < static_cast<int32_t>(progress.shown) && length + 1 < PROGRESS_CAPACITY;
         ++blank) {
        text[length++] = ' ';
    }
    text[length] = '\0';
    // The blanks are left out: those cells are already empty on the terminal.
    progress.shown = static_cast<uint32_t>(drawn);
    return length;
}

int32_t progress_erasure(Progress& progress, char* text) {
    if (progress.shown == 0) return 0;
    int32_t length = 0;
    text[length++] = '\r';
    // Stops early enough to leave room for the closing CR and the NUL.
    for (uint32_t i = 0; i < progress.shown && length + 2 < PROGRESS_CAPACITY; ++i) text[length++] = ' ';
    text[length++] = '\r';
    text[length] = '\0';
    progress.shown = 0;
    return length;
}
