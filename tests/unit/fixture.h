// Shared helpers for unit tests that drive the program through the fake platform.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "expected.h"
#include "platform/fake.h"
#include "platform/platform.h"
#include "streams/output_batch.h"
#include "streams/read_ahead.h"
#include "streams/reports.h"
#include "streams/stream_names.h"
#include "streams/streams.h"

// Puts the process-wide state back to how a new process finds it.
inline void reset_process(const fake::Script& script = fake::Script{}) {
    fake::reset(script);
    stream_state = StreamState{nullptr, nullptr, nullptr};
    std::memset(stream_name_slots, 0, sizeof stream_name_slots);
    write_failure_armed = true;
    reset_input_window();
    reset_output_batch();
}

// Runs the whole program on the script; returns the exit status.
inline uint32_t run_program(const fake::Script& script) {
    reset_process(script);
    try {
        program_entry();
    } catch (const fake::ProcessExit& exit) {
        return exit.status;
    }
    ADD_FAILURE() << "program_entry returned";
    return 99;
}
