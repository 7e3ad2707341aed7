// The output batch on its own, on the fake platform: it writes what is
// staged and, when a write falls short, answers with the record the
// shortfall lies in and the input position behind its line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/fake.h"
#include "streams/output_batch.h"

namespace {

// Two lines' records of 16 bytes: "aaa..." for the line from 0 to 10, "bbb..." for the one from 10 to 20.
std::unique_ptr<OutputBatch> batch_of_two_records(uint32_t whole_write) {
    auto batch = std::make_unique<OutputBatch>();
    batch_start(*batch, fake::OUTPUT_HANDLE, whole_write);
    unsigned char* at = batch_stage(*batch, 16, 0, 10);
    for (int i = 0; i < 16; ++i) at[i] = 'a';
    at = batch_stage(*batch, 16, 10, 20);
    for (int i = 0; i < 16; ++i) at[i] = 'b';
    return batch;
}

TEST(OutputBatch, AShortWriteIsAnsweredWithTheRecordItFellIn) {
    struct Case {
        int64_t capacity;
        char record;  // the byte it is made of
        uint32_t written;
        uint64_t line_end;
    };
    const Case cases[] = {{0, 'a', 0, 10}, {3, 'a', 3, 10}, {15, 'a', 15, 10}, {16, 'b', 0, 20}, {31, 'b', 15, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE("the output takes " + std::to_string(c.capacity) + " bytes");
        fake::Script script;
        script.output_capacity = c.capacity;
        fake::reset(script);
        auto batch = batch_of_two_records(0);
        EXPECT_EQ(batch_write_next(*batch), BatchWrite::short_write);
        UnwrittenRecord failing = batch_first_unwritten(*batch);
        EXPECT_EQ(failing.data[0], c.record);
        EXPECT_EQ(failing.size, 16U);
        EXPECT_EQ(failing.written, c.written);
        EXPECT_EQ(failing.line_end, c.line_end);
        // Nothing went out but what the stream took.
        EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE).size(), static_cast<size_t>(c.capacity));
    }
}

TEST(OutputBatch, TheBatchFillsByBytesBeforeItRunsOutOfRecords) {
    auto batch = std::make_unique<OutputBatch>();
    batch_start(*batch, fake::OUTPUT_HANDLE, 0);
    while (batch_has_room(*batch, SMALLEST_RECORD)) {
        // Each record's bookkeeping stays within its arrays.
        ASSERT_LT(batch->record_count, BATCH_RECORDS);
        batch_stage(*batch, SMALLEST_RECORD, 0, 0);
    }
    EXPECT_GT(batch->length + SMALLEST_RECORD, BATCH_CAPACITY);
}

TEST(OutputBatch, APipeTakesWholeLinesWithinAWholeWrite) {
    fake::reset();
    // Room for one record per write: two writes, each one line's.
    auto batch = batch_of_two_records(20);
    EXPECT_EQ(batch_write_next(*batch), BatchWrite::more);
    EXPECT_EQ(batch_write_next(*batch), BatchWrite::done);
    auto writes = fake::calls_of(fake::CallKind::write);
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(writes[0].bytes, std::string(16, 'a'));
    EXPECT_EQ(writes[1].bytes, std::string(16, 'b'));
    EXPECT_EQ(batch->length, 0U);
}

TEST(OutputBatch, AStopLeavesTheInputBehindTheLastLineWhollyOut) {
    struct Case {
        int64_t room;
        uint64_t left_at;
        size_t written;
    };
    // Lines at 0-10 and 10-20; all-or-nothing writes of whole lines.
    const Case cases[] = {{0, 0, 0}, {31, 0, 0}, {32, 20, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE("room for " + std::to_string(c.room) + " bytes");
        fake::Script script;
        script.output_room_without_waiting = c.room;
        fake::reset(script);
        auto batch = batch_of_two_records(4096);
        while (batch_write_next_while_stopping(*batch)) {
        }
        EXPECT_EQ(batch_position_behind_written(*batch, 20), c.left_at);
        EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE).size(), c.written);
    }
}

}  // namespace
