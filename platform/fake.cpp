// The scriptable fake behind platform.h, for unit tests.
#include "platform/fake.h"

#include <algorithm>
#include <cstring>

namespace fake {
namespace {

Script current_script;
std::vector<Record> recorded;
std::string recorded_text;
// The Calls of the first recorded ones, made when calls() was last asked.
std::vector<Call> made_calls;
size_t input_offset = 0;
int64_t writes_seen = 0;
int64_t output_writes_seen = 0;
int64_t reads_seen = 0;
size_t pipe_arrived = 0;
uint64_t clock_now = 0;
int64_t written_without_waiting = 0;
int64_t output_taken = 0;
bool stop_flag = false;
uint32_t last_error_code = 0;
int64_t waits_seen = 0;
int64_t peeks_seen = 0;
int64_t forced_exit_position_noted = -1;
// Whether the read under way consumes bytes a peek already showed.
bool consuming = false;
int64_t stop_shown_from = -1;

// The stop request that comes once the input has shown enough, from a read or peek starting at offset.
void raise_stop_once_shown(size_t offset, size_t shown_to) {
    const int64_t threshold = current_script.stop_after_input;
    // Once the flag is up, later calls change nothing, so stop_shown_from keeps the first offset.
    // With a threshold of 10, a peek from 4 that shows up to 12 raises the stop and notes 4.
    if (threshold < 0 || stop_flag || consuming || shown_to < static_cast<size_t>(threshold)) return;
    stop_flag = true;
    stop_shown_from = static_cast<int64_t>(offset);
}

// One call recorded, its bytes and caption behind those of the calls before it.
void record(CallKind kind, platform::Handle handle, uint32_t count = 0, std::string_view bytes = {},
            std::string_view caption = {}, platform::BoxText box_text = platform::BoxText::message) {
    recorded.push_back(Record{kind, box_text, handle, count, static_cast<uint32_t>(bytes.size()),
                              static_cast<uint32_t>(caption.size()), recorded_text.size()});
    // Most calls have neither: reads, a byte at a time.
    if (!bytes.empty()) recorded_text += bytes;
    if (!caption.empty()) recorded_text += caption;
}

int kind_index(platform::Handle handle) {
    // The null test keeps a missing stream, scripted as a null handle, from matching a null
    // argument.
    for (int i = 0; i < 3; ++i) {
        if (handle == current_script.handles[i] && handle != nullptr) return i;
    }
    return -1;
}

// Bytes of the input that a read or peek may see now: what has arrived, and
// no more than a pipe of limited size holds.
size_t visible_input() {
    size_t limit = current_script.input.size();
    if (current_script.pipe_chunk != 0 && pipe_arrived < limit) limit = pipe_arrived;
    // The capacity is a window that slides with the reader: at offset 20 with capacity 16, nothing
    // from byte 36 on is visible until more is consumed.
    if (current_script.pipe_capacity != 0 && limit > input_offset + current_script.pipe_capacity) {
        limit = input_offset + current_script.pipe_capacity;
    }
    return limit;
}

}  // namespace

void reset(const Script& script) {
    current_script = script;
    recorded.clear();
    recorded_text.clear();
    made_calls.clear();
    input_offset = 0;
    writes_seen = 0;
    output_writes_seen = 0;
    reads_seen = 0;
    pipe_arrived = script.pipe_chunk;
    written_without_waiting = 0;
    output_taken = 0;
    stop_flag = false;
    last_error_code = 0;
    waits_seen = 0;
    peeks_seen = 0;
    clock_now = 0;
    forced_exit_position_noted = -1;
    consuming = false;
    stop_shown_from = -1;
}

int64_t stop_raised_from() { return stop_shown_from; }

int64_t forced_exit_position() { return forced_exit_position_noted; }

std::string input_left() { return current_script.input.substr(input_offset); }

Script& script() { return current_script; }
const std::vector<Record>& records() { return recorded; }

std::string_view record_bytes(const Record& record) {
    return std::string_view(recorded_text).substr(record.bytes_at, record.bytes_size);
}

std::string_view record_caption(const Record& record) {
    return std::string_view(recorded_text).substr(record.bytes_at + record.bytes_size, record.caption_size);
}

const std::vector<Call>& calls() {
    for (size_t i = made_calls.size(); i < recorded.size(); ++i) {
        const Record& record = recorded[i];
        made_calls.push_back(Call{record.kind, record.handle, record.count, std::string(record_bytes(record)),
                                  std::string(record_caption(record)), record.box_text});
    }
    return made_calls;
}

std::vector<Call> calls_of(CallKind kind) {
    std::vector<Call> matching;
    for (const Call& call : calls()) {
        if (call.kind == kind) matching.push_back(call);
    }
    return matching;
}

std::string written_to(platform::Handle handle) {
    std::string all;
    for (const Record& record : recorded) {
        if (record.kind == CallKind::write && record.handle == handle) all += record_bytes(record);
    }
    return all;
}

}  // namespace fake

namespace platform {

using fake::CallKind;

Handle get_std_handle(StandardStream which) {
    Handle handle = fake::current_script.handles[static_cast<uint32_t>(which)];
    fake::record(CallKind::get_std_handle, handle, static_cast<uint32_t>(which));
    return handle;
}

bool get_console_mode(Handle handle, uint32_t* mode) {
    fake::record(CallKind::get_console_mode, handle);
    if (handle != fake::INPUT_HANDLE || !fake::current_script.console_input) return false;
    *mode = fake::current_script.console_mode;
    return true;
}

bool set_console_mode(Handle handle, uint32_t mode) {
    fake::record(CallKind::set_console_mode, handle, mode);
    if (handle != fake::INPUT_HANDLE || !fake::current_script.console_input) return false;
    fake::current_script.console_mode = mode;
    return true;
}

bool read_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_read) {
    fake::record(CallKind::read, handle, count);
    *bytes_read = 0;
    const fake::Script& script = fake::current_script;
    if (handle != fake::INPUT_HANDLE) {
        fake::last_error_code = 6;  // not a readable handle
        return false;
    }
    int64_t index = fake::reads_seen++;
    if (index == script.stop_at_read) {
        fake::stop_flag = true;
        fake::last_error_code = 995;  // the wait was cut short
        return false;
    }
    // A read that finds the pipe empty waits for the next chunk.
    if (script.pipe_chunk != 0 && fake::input_offset >= fake::pipe_arrived) fake::pipe_arrived += script.pipe_chunk;
    size_t limit = fake::visible_input();
    if (script.read_failure_after >= 0) {
        size_t failure_at = static_cast<size_t>(script.read_failure_after);
        if (fake::input_offset >= failure_at) {
            fake::last_error_code = script.read_error_code;
            return false;
        }
        if (failure_at < limit) limit = failure_at;
    }
    size_t available = limit - fake::input_offset;
    size_t moved = count < available ? count : available;
    if (moved > 0) std::memcpy(buffer, script.input.data() + fake::input_offset, moved);
    fake::raise_stop_once_shown(fake::input_offset, fake::input_offset + moved);
    fake::input_offset += moved;
    *bytes_read = static_cast<uint32_t>(moved);
    return true;
}

bool sole_argument(char* text, uint32_t capacity) {
    text[0] = '\0';
    const std::vector<std::string>& arguments = fake::current_script.arguments;
    if (arguments.size() != 1) return false;
    if (arguments[0].size() + 1 <= capacity) std::memcpy(text, arguments[0].c_str(), arguments[0].size() + 1);
    return true;
}

bool terminal_obeys_bytes(Handle handle) {
    return handle == fake::OUTPUT_HANDLE && fake::current_script.output_obeys_bytes;
}

bool is_interactive(Handle handle) {
    int index = fake::kind_index(handle);
    return index >= 0 && fake::current_script.interactive[index];
}

uint64_t milliseconds_now() {
    fake::clock_now += fake::current_script.clock_step;
    return fake::clock_now;
}

HandleKind handle_kind(Handle handle, Use) {
    fake::record(CallKind::handle_kind, handle);
    int index = fake::kind_index(handle);
    return index < 0 ? HandleKind::other : fake::current_script.kinds[index];
}

bool same_file(Handle first, Handle second) {
    const fake::Script& script = fake::current_script;
    bool input_and_output = (first == fake::INPUT_HANDLE && second == fake::OUTPUT_HANDLE) ||
                            (first == fake::OUTPUT_HANDLE && second == fake::INPUT_HANDLE);
    return script.input_is_output && input_and_output;
}

uint32_t pipe_whole_write() { return 4096; }

PipeWait wait_for_pipe(Handle handle) {
    fake::record(CallKind::wait, handle, 0);
    const fake::Script& script = fake::current_script;
    if (script.pipe_wait_refused) return PipeWait::cannot_wait;
    if (fake::waits_seen++ == script.stop_at_wait) {
        fake::stop_flag = true;
        return PipeWait::stopped;
    }
    // Past a failure to come only a read tells what happens.
    if (script.read_failure_after >= 0 && fake::input_offset >= static_cast<size_t>(script.read_failure_after)) {
        return PipeWait::cannot_wait;
    }
    if (fake::visible_input() > fake::input_offset) return PipeWait::more;
    if (fake::visible_input() == script.input.size()) return PipeWait::writer_gone;
    // The writer goes on: the next chunk comes.
    fake::pipe_arrived += script.pipe_chunk;
    return PipeWait::more;
}

bool peek_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_peeked) {
    fake::record(CallKind::peek, handle, count);
    *bytes_peeked = 0;
    const fake::Script& script = fake::current_script;
    const bool refused_from_now = script.peeks_before_refusal >= 0 && fake::peeks_seen++ >= script.peeks_before_refusal;
    if (handle != fake::INPUT_HANDLE || script.peek_refused || refused_from_now) {
        fake::last_error_code = 50;  // not supported
        return false;
    }
    size_t limit = fake::visible_input();
    if (script.read_failure_after >= 0 && static_cast<size_t>(script.read_failure_after) < limit) {
        limit = static_cast<size_t>(script.read_failure_after);
    }
    size_t available = limit > fake::input_offset ? limit - fake::input_offset : 0;
    size_t moved = count < available ? count : available;
    if (script.peek_most != 0 && moved > script.peek_most) moved = script.peek_most;
    if (moved > 0) std::memcpy(buffer, script.input.data() + fake::input_offset, moved);
    *bytes_peeked = static_cast<uint32_t>(moved);
    fake::raise_stop_once_shown(fake::input_offset, fake::input_offset + moved);
    return true;
}

// A read that may be cut short like any other, but shows nothing new.
bool consume_file(Handle handle, void* scratch, uint32_t count, uint32_t* bytes_consumed) {
    // Keeps raise_stop_once_shown quiet during the read. The flag must drop again afterwards, or
    // ordinary reads would no longer raise the stop.
    fake::consuming = true;
    bool done = read_file(handle, scratch, count, bytes_consumed);
    fake::consuming = false;
    return done;
}

bool seek_file(Handle handle, int64_t offset) {
    fake::record(CallKind::seek, handle, static_cast<uint32_t>(-offset));
    if (handle != fake::INPUT_HANDLE) return false;
    int64_t position = static_cast<int64_t>(fake::input_offset) + offset;
    if (position < 0) return false;
    fake::input_offset = static_cast<size_t>(position);
    return true;
}

bool write_file_while_stopping(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written) {
    const fake::Script& script = fake::current_script;
    // Like a pipe: the bytes go out whole when there is room for them, else none do.
    uint32_t room = count;
    // With room for 10 bytes and 6 already gone, a write of 5 moves nothing, while a write of 4
    // goes out whole.
    if (script.output_room_without_waiting >= 0 &&
        script.output_room_without_waiting - fake::written_without_waiting < static_cast<int64_t>(count)) {
        room = 0;
    }
    fake::written_without_waiting += room;
    // A refused write still goes through write_file with a count of 0, so it is recorded and
    // numbered like the others. The comparison turns that empty success into a failure.
    return write_file(handle, bytes, room, bytes_written) && room == count;
}

bool stop_requested() { return fake::stop_flag; }

void note_forced_exit_input(Handle, uint64_t position) {
    fake::forced_exit_position_noted = static_cast<int64_t>(position);
}

void exit_on_stop_request() {
    fake::record(CallKind::stop_exit, nullptr, fake::STOP_STATUS);
    throw fake::ProcessExit{fake::STOP_STATUS};
}

bool write_file(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written) {
    const fake::Script& script = fake::current_script;
    int64_t index = fake::writes_seen++;
    if (handle == fake::OUTPUT_HANDLE && fake::output_writes_seen++ == script.stop_at_output_write) {
        fake::stop_flag = true;
        fake::record(CallKind::write, handle, count);
        *bytes_written = 0;
        fake::last_error_code = 995;  // the wait was cut short
        return false;
    }
    uint32_t moved = count;
    bool short_write = script.short_write_at >= 0 &&
                       (script.short_write_once ? index == script.short_write_at : index >= script.short_write_at) &&
                       (script.short_write_handle == nullptr || script.short_write_handle == handle);
    if (short_write && script.short_write_count < count) moved = script.short_write_count;
    if (handle == fake::OUTPUT_HANDLE && script.output_capacity >= 0) {
        int64_t left = script.output_capacity - fake::output_taken;
        if (left < static_cast<int64_t>(moved)) moved = left > 0 ? static_cast<uint32_t>(left) : 0;
        fake::output_taken += moved;
    }
    const char* data = static_cast<const char*>(bytes);
    fake::record(CallKind::write, handle, count, std::string_view(data, moved));
    *bytes_written = moved;
    if (moved < count) {
        fake::last_error_code = 112;  // disk full
        return false;
    }
    return true;
}

uint32_t last_error() { return fake::last_error_code; }

bool error_means_end_of_input(uint32_t code) {
    return fake::current_script.read_error_is_end && code == fake::current_script.read_error_code;
}

bool system_error_text(uint32_t code, char* text, uint32_t capacity) {
    // Without room for even the NUL, nothing may be written to text.
    if (capacity == 0) return false;
    const std::string& words = fake::current_script.read_error_text;
    const bool known = code == fake::current_script.read_error_code && !words.empty();
    // One place is kept for the NUL: with capacity 5, "denied" becomes "deni". An unknown code
    // leaves an empty string and returns false.
    const size_t length = known ? std::min<size_t>(words.size(), capacity - 1) : 0;
    words.copy(text, length);
    text[length] = '\0';
    return length > 0;
}

int32_t message_box(Window, const char* text, const char* caption, uint32_t type, BoxText kind) {
    fake::record(CallKind::message_box, nullptr, type, text, caption, kind);
    return 1;
}

void exit_process(uint32_t status) {
    fake::record(CallKind::exit, nullptr, status);
    throw fake::ProcessExit{status};
}

}  // namespace platform
