// The lines that lie whole in the read-ahead window, taken and their records
// staged in one round each: the straight road of the conversion loop, for the
// lines that need nothing else of the owner of the transfers.
#pragma once

#include <cstdint>

#include "platform/compiler.h"
#include "platform/platform.h"
#include "streams/transfer.h"

// Converts the lines behind the last one taken that lie whole in the window
// (within room characters, ended by an LF or a CR LF), one after another,
// while standard input is read ahead and standard output staged, no stop is
// requested and the batch has room for the largest record such a line makes.
// Each goes to convert(line, readable, stage) as take_line would hand it out;
// convert calls stage(size) at most once, for the line's record, fills the
// bytes it answers, and answers whether it made a record. Answers the records
// made. The line it stops in front of is left to take_line, which decides for
// it as for any other, so that every stop, flush and report is the owner's.
template <typename Convert>
POINTREC_FLATTEN int64_t convert_whole_lines(uint32_t room, Convert convert) {
    Transfer& transfer = run_transfer;
    if (!transfer.reads_ahead || !transfer.stages_output || transfer.window.handle != transfer.streams.input ||
        transfer.batch.handle != transfer.streams.output) {
        return 0;
    }
    InputWindow& window = transfer.window;
    OutputBatch& batch = transfer.batch;
    const uint32_t largest_record = SMALLEST_RECORD + room;
    int64_t records = 0;
    while (!platform::stop_requested() && batch_has_room(batch, largest_record)) {
        const uint64_t line_start = window_handed_out(window);
        const char* line = nullptr;
        const char* readable = nullptr;
        if (window_take_whole_line(window, room, &line, &readable) < 0) break;
        transfer.line_start = line_start;
        const auto stage = [&, line_start](uint32_t size) {
            return batch_stage(batch, size, line_start, window_handed_out(window));
        };
        if (convert(line, readable, stage)) ++records;
    }
    return records;
}
