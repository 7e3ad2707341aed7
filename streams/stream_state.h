// The three standard streams of a run, as the system handed them out.
#pragma once

#include "platform/platform.h"

struct StreamState {
    platform::Handle input;
    platform::Handle output;
    platform::Handle error;
};
