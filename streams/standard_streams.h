// The three standard streams, taken from the system once at start-up.
#pragma once

#include "platform/platform.h"
#include "streams/stream_state.h"
#include "streams/transfer.h"

// Set once at start-up; null until then, and null for a missing stream.
// They belong to the owner of the run's transfers, which alone decides how
// each is read and written.
inline StreamState& stream_state = run_transfer.streams;

// Takes the standard handles, names them and sets the console input mode
// (mouse input off, window input on).
void open_standard_streams();
// Turns processed input on in the console input mode.
void enable_processed_input();
