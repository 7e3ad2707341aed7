// The output batch on its own, on the fake platform: it writes what is
// staged and, when a write falls short, answers with the staged write the
// shortfall lies in, as that write on its own would have shown it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/fake.h"
#include "streams/output_batch.h"

namespace {

const char* const SITES[] = {"type", "length", "first", "second", "label"};
const void* const* record_sites() { return reinterpret_cast<const void* const*>(SITES); }

// Two lines' records of 1 + 4 + 4 + 4 + 3 bytes: the first as five writes
// of their own, whose shape the batch learns, the second as one group.
std::unique_ptr<OutputBatch> batch_of_two_records(uint32_t whole_write) {
    auto batch = std::make_unique<OutputBatch>();
    batch_start(*batch, fake::OUTPUT_HANDLE, whole_write);
    const uint32_t sizes[5] = {1, 4, 4, 4, 3};
    for (int i = 0; i < 5; ++i) {
        unsigned char* at = batch_stage(*batch, sizes[i], record_sites()[i], 0, 10);
        for (uint32_t j = 0; j < sizes[i]; ++j) at[j] = 'a';
    }
    EXPECT_TRUE(batch_learn_group(*batch));
    unsigned char* at = batch_stage_group(*batch, 16, 10, 20);
    for (int i = 0; i < 16; ++i) at[i] = 'b';
    return batch;
}

TEST(OutputBatch, AShortWriteIsAnsweredWithTheStagedWriteItFellIn) {
    struct Case {
        int64_t capacity;
        const char* site;
        int32_t requested;
        uint32_t written;
        uint64_t mark;
    };
    const Case cases[] = {
        {0, "type", 1, 0, 10},   {1, "length", 4, 0, 10}, {3, "length", 4, 2, 10},
        {15, "label", 3, 2, 10}, {16, "type", 1, 0, 20},  {26, "second", 4, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("the output takes " + std::to_string(c.capacity) + " bytes");
        fake::Script script;
        script.output_capacity = c.capacity;
        fake::reset(script);
        auto batch = batch_of_two_records(0);
        EXPECT_EQ(batch_write_next(*batch), BatchWrite::short_write);
        StagedWrite failing = batch_first_unwritten(*batch);
        EXPECT_STREQ(static_cast<const char*>(failing.site), c.site);
        EXPECT_EQ(failing.requested, c.requested);
        EXPECT_EQ(failing.written, c.written);
        EXPECT_EQ(failing.mark, c.mark);
        // Nothing went out but what the stream took.
        EXPECT_EQ(fake::written_to(fake::OUTPUT_HANDLE).size(), static_cast<size_t>(c.capacity));
    }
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
