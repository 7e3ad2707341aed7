// Puts the process-wide state of the program back to how a new process finds
// it, for runs on the fake platform (unit tests and fuzz targets).
#pragma once

#include <cstring>

#include "platform/fake.h"
#include "streams/stream_names.h"
#include "streams/streams.h"
#include "streams/transfer.h"

inline void reset_process(const fake::Script& script = fake::Script{}) {
    fake::reset(script);
    stream_state = StreamState{nullptr, nullptr, nullptr};
    std::memset(stream_name_slots, 0, sizeof stream_name_slots);
    transfer_reset(run_transfer);
}
