// The progress line of a long run whose standard error a person reads:
// bytes read, records written and the rate, redrawn in place with a bare CR
// and erased before anything else goes to standard error. It keeps its own
// state and makes its texts; the owner of the transfers decides when it is
// drawn and writes it.
#pragma once

#include <cstdint>

// A run shorter than this shows no line; once shown, it is redrawn this often.
inline constexpr uint64_t PROGRESS_FIRST_MILLISECONDS = 1000;
inline constexpr uint64_t PROGRESS_EVERY_MILLISECONDS = 500;
// Room for a line (its CR and the blanks over a longer line before it included).
inline constexpr int32_t PROGRESS_CAPACITY = 192;

struct Progress {
    bool on;
    uint64_t started;    // the clock when the run began to read
    uint64_t next_draw;  // the clock from which the line is drawn again
    uint32_t shown;      // characters of the line on the terminal; 0 when none is
};

void progress_start(Progress& progress, bool on, uint64_t now);

// Whether the line is to be drawn at now; the next drawing is then due a while later.
bool progress_due(Progress& progress, uint64_t now);

// The line for bytes read and records written by now, led by a CR and padded
// with blanks over what the line before showed; its length. Room:
// PROGRESS_CAPACITY bytes.
int32_t progress_line(Progress& progress, char* text, uint64_t bytes, uint64_t records, uint64_t now);

// The text that erases the line shown (a CR, blanks, a CR), or length 0 when
// none is shown. Room: PROGRESS_CAPACITY bytes.
int32_t progress_erasure(Progress& progress, char* text);
