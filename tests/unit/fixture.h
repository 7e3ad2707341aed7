// Shared helpers for unit tests that drive the program through the fake platform.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "expected.h"
#include "platform/fake.h"
#include "platform/platform.h"
#include "process_state.h"
#include "streams/formatted_output.h"
#include "streams/reports.h"
#include "streams/warnings.h"
#include "streams/stream_names.h"
#include "streams/streams.h"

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
