// The three standard streams, taken from the system once at start-up.
#pragma once

#include "platform/platform.h"

struct StreamState {
    platform::Handle input;
    platform::Handle output;
    platform::Handle error;
};

// Set once at start-up; null until then, and null for a missing stream.
extern StreamState stream_state;

// Takes the standard handles, names them and sets the console input mode
// (mouse input off, window input on).
void open_standard_streams();
// Turns processed input on in the console input mode.
void enable_processed_input();
