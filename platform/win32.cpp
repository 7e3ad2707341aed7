// The console calls themselves, for the Windows program.
#include <windows.h>

#include "platform/command_line.h"
#include "platform/platform.h"

static_assert(platform::MODE_PROCESSED_INPUT == ENABLE_PROCESSED_INPUT);
static_assert(platform::MODE_LINE_INPUT == ENABLE_LINE_INPUT);
static_assert(platform::MODE_ECHO_INPUT == ENABLE_ECHO_INPUT);
static_assert(platform::MODE_WINDOW_INPUT == ENABLE_WINDOW_INPUT);
static_assert(platform::MODE_MOUSE_INPUT == ENABLE_MOUSE_INPUT);
static_assert(platform::BOX_ICON_WARNING == MB_ICONWARNING);
static_assert(platform::BOX_SET_FOREGROUND == MB_SETFOREGROUND);
static_assert(platform::CONSOLE_CTRL_C == CTRL_C_EVENT);
static_assert(platform::CONSOLE_CTRL_BREAK == CTRL_BREAK_EVENT);
static_assert(platform::CONSOLE_CLOSE == CTRL_CLOSE_EVENT);
static_assert(platform::CONSOLE_LOGOFF == CTRL_LOGOFF_EVENT);
static_assert(platform::CONSOLE_SHUTDOWN == CTRL_SHUTDOWN_EVENT);

namespace platform {
namespace {

constexpr LONG NO_BREAK = -1;
constexpr DWORD BREAK_GRACE_MILLISECONDS = 2000;
constexpr DWORD CANCEL_INTERVAL_MILLISECONDS = 50;
// A transfer only under way, not blocked, such as the rest of a line the
// console already holds, is left this long to end by itself.
constexpr DWORD CANCEL_AFTER_MILLISECONDS = 250;
// The console break that asked the run to stop, set on the system's handler thread.
volatile LONG console_break = NO_BREAK;
// The program's one thread, whose blocked transfers a break cancels.
HANDLE main_thread = nullptr;

// Where the input is to be left should the handler end the process itself,
// and how far the program's own reads, consumes and seeks have taken it:
// noted by the program's thread, taken by the handler's.
volatile LONG64 forced_exit_position = -1;
volatile LONG64 input_position = 0;
HANDLE volatile standard_input = nullptr;

// Leaves the input where the program last noted, as its own exit would have:
// a file moved back, or the bytes of a pipe that were peeked consumed.
void give_input_back() {
    HANDLE input = standard_input;
    LONG64 target = InterlockedCompareExchange64(&forced_exit_position, 0, 0);
    if (input == nullptr || target < 0) return;
    LONG64 offset = target - InterlockedCompareExchange64(&input_position, 0, 0);
    if (offset < 0 && GetFileType(input) == FILE_TYPE_DISK) {
        LARGE_INTEGER distance;
        distance.QuadPart = offset;
        SetFilePointerEx(input, distance, nullptr, FILE_CURRENT);
        return;
    }
    static char scratch[4096];
    while (offset > 0 && GetFileType(input) == FILE_TYPE_PIPE) {
        DWORD chunk = offset < static_cast<LONG64>(sizeof scratch) ? static_cast<DWORD>(offset) : sizeof scratch;
        DWORD moved = 0;
        if (!ReadFile(input, scratch, chunk, &moved, nullptr) || moved == 0) return;
        offset -= moved;
    }
}

// Runs on a thread of its own: it raises the flag and cancels the transfer
// the program's one thread may be blocked in (waiting for input, or on a
// blocked output), again and again for one begun just after, so that the
// thread sees the flag and stops itself at once, as on a termination signal.
// Should it still not have ended when the grace time is up, the process
// ends with the status the system's own handling gives a break (which not
// every system's stand-in gives).
BOOL WINAPI on_console_break(DWORD event) {
    if (!console_event_stops_run(event)) return FALSE;
    InterlockedExchange(&console_break, static_cast<LONG>(event));
    Sleep(CANCEL_AFTER_MILLISECONDS);
    for (DWORD waited = CANCEL_AFTER_MILLISECONDS; waited < BREAK_GRACE_MILLISECONDS;
         waited += CANCEL_INTERVAL_MILLISECONDS) {
        if (main_thread != nullptr) CancelSynchronousIo(main_thread);
        Sleep(CANCEL_INTERVAL_MILLISECONDS);
    }
    // The program's thread is stuck in a transfer the system does not cancel;
    // it stays there, and the input is given back from here.
    if (main_thread != nullptr) SuspendThread(main_thread);
    give_input_back();
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

Handle get_std_handle(StandardStream which) {
    static constexpr DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE handle = GetStdHandle(ids[static_cast<uint32_t>(which)]);
    if (which == StandardStream::input) standard_input = handle;
    // INVALID_HANDLE_VALUE is kept as it is: only null stands for a missing stream.
    return handle;
}

bool get_console_mode(Handle handle, uint32_t* mode) {
    DWORD value = 0;
    if (!GetConsoleMode(handle, &value)) return false;
    *mode = value;
    return true;
}

bool set_console_mode(Handle handle, uint32_t mode) { return SetConsoleMode(handle, mode) != FALSE; }

namespace {

// Whether reads of handle take a pipe's messages one by one.
bool reads_messages(HANDLE handle) {
    DWORD state = 0;
    return GetFileType(handle) == FILE_TYPE_PIPE &&
           GetNamedPipeHandleStateA(handle, &state, nullptr, nullptr, nullptr, nullptr, 0) &&
           (state & PIPE_READMODE_MESSAGE) != 0;
}

}  // namespace

bool read_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_read) {
    DWORD moved = 0;
    BOOL ok = ReadFile(handle, buffer, count, &moved, nullptr);
    // An empty message reads as nothing, not as the end: a pipe's end is ERROR_BROKEN_PIPE.
    while (ok && moved == 0 && count > 0 && reads_messages(handle))
        ok = ReadFile(handle, buffer, count, &moved, nullptr);
    *bytes_read = moved;
    if (handle == standard_input) InterlockedExchangeAdd64(&input_position, moved);
    // A read of a message pipe shorter than its message moves the bytes asked
    // for and says more of the message waits: they are data all the same.
    return ok != FALSE || GetLastError() == ERROR_MORE_DATA;
}

HandleKind handle_kind(Handle handle, Use use) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK: return HandleKind::file;
        case FILE_TYPE_PIPE: {
            DWORD flags = 0;
            bool message_pipe =
                GetNamedPipeInfo(handle, &flags, nullptr, nullptr, nullptr) && (flags & PIPE_TYPE_MESSAGE) != 0;
            // A message pipe shows its reader every write's boundary.
            if (use == Use::writing) return message_pipe ? HandleKind::packet : HandleKind::pipe;
            // Read in byte mode, a message pipe peeks as any pipe; in message
            // mode it is read a byte at a time.
            DWORD state = 0;
            if (message_pipe && GetNamedPipeHandleStateA(handle, &state, nullptr, nullptr, nullptr, nullptr, 0) &&
                (state & PIPE_READMODE_MESSAGE) != 0) {
                return HandleKind::other;
            }
            return HandleKind::pipe;
        }
        default: return HandleKind::other;
    }
}

// Disk files only: a Windows pipe has no identity a handle can be asked for.
bool same_file(Handle first, Handle second) {
    if (first == nullptr || second == nullptr || GetFileType(first) != FILE_TYPE_DISK ||
        GetFileType(second) != FILE_TYPE_DISK) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION one;
    BY_HANDLE_FILE_INFORMATION other;
    if (!GetFileInformationByHandle(first, &one) || !GetFileInformationByHandle(second, &other)) return false;
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}

// Not promised by the system for a byte pipe; a page keeps the batch's writes as on POSIX.
uint32_t pipe_whole_write() { return 4096; }

bool peek_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_peeked) {
    DWORD copied = 0;
    *bytes_peeked = 0;
    if (!PeekNamedPipe(handle, buffer, count, &copied, nullptr, nullptr)) {
        // A pipe whose writer has gone has nothing waiting; the next read tells the end.
        return GetLastError() == ERROR_BROKEN_PIPE;
    }
    *bytes_peeked = copied;
    return true;
}

// An anonymous pipe cannot be waited on without taking a byte from it, nor
// asked whether its writer has gone while bytes still wait (only the native
// API, which the program does not import, tells): the caller's one-byte
// read does the waiting, and a begun line's bytes are taken first.
PipeWait wait_for_pipe(Handle) { return PipeWait::cannot_wait; }

bool consume_file(Handle handle, void* scratch, uint32_t count, uint32_t* bytes_consumed) {
    return read_file(handle, scratch, count, bytes_consumed);
}

bool seek_file(Handle handle, int64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(handle, distance, nullptr, FILE_CURRENT)) return false;
    if (handle == standard_input) InterlockedExchangeAdd64(&input_position, offset);
    return true;
}

// A synchronous handle cannot be written without waiting: a blocked write
// lasts until the break handler cancels it.
bool write_file_while_stopping(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written) {
    return write_file(handle, bytes, count, bytes_written);
}

bool stop_requested() { return console_break != NO_BREAK; }

void note_forced_exit_input(Handle handle, uint64_t position) {
    if (handle == standard_input) InterlockedExchange64(&forced_exit_position, static_cast<LONG64>(position));
}

void exit_on_stop_request() { ExitProcess(STATUS_CONTROL_C_EXIT); }

bool write_file(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written) {
    DWORD moved = 0;
    BOOL ok = WriteFile(handle, bytes, count, &moved, nullptr);
    *bytes_written = moved;
    return ok != FALSE;
}

uint32_t last_error() { return GetLastError(); }

bool error_means_end_of_input(uint32_t code) { return code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF; }

bool system_error_text(uint32_t code, char* text, uint32_t capacity) {
    if (capacity == 0) return false;
    text[0] = '\0';
    // One line, in the user's language; the system's own closing full stop
    // and line break are dropped, as the report has its own.
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                       nullptr, code, 0, text, capacity, nullptr);
    while (length > 0 &&
           (text[length - 1] == ' ' || text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'))
        --length;
    text[length] = '\0';
    return length > 0;
}

bool sole_argument(char* text, uint32_t capacity) { return split_command_line(GetCommandLineA(), text, capacity) == 1; }

// The console shows a record's bytes as characters.
bool terminal_obeys_bytes(Handle) { return false; }

bool is_interactive(Handle handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

uint64_t milliseconds_now() { return GetTickCount64(); }

// A box shows its text as text, whatever the kind.
int32_t message_box(Window owner, const char* text, const char* caption, uint32_t type, BoxText) {
    return MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}

void exit_process(uint32_t status) { ExitProcess(status); }

}  // namespace platform

// The process entry of the Windows program: the console break handler, then the program's own entry.
extern "C" [[noreturn]] void process_start() {
    // A real handle: the pseudo-handle of GetCurrentThread would name the handler's thread there.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &platform::main_thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(platform::on_console_break, TRUE);
    program_entry();
}
