// The console calls themselves, for the Windows program.
#include <windows.h>

#include "platform/platform.h"

static_assert(platform::MODE_PROCESSED_INPUT == ENABLE_PROCESSED_INPUT);
static_assert(platform::MODE_LINE_INPUT == ENABLE_LINE_INPUT);
static_assert(platform::MODE_ECHO_INPUT == ENABLE_ECHO_INPUT);
static_assert(platform::MODE_WINDOW_INPUT == ENABLE_WINDOW_INPUT);
static_assert(platform::MODE_MOUSE_INPUT == ENABLE_MOUSE_INPUT);
static_assert(platform::BOX_ICON_WARNING == MB_ICONWARNING);
static_assert(platform::BOX_SET_FOREGROUND == MB_SETFOREGROUND);

namespace platform {

Handle get_std_handle(StandardStream which) {
    static constexpr DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE handle = GetStdHandle(ids[static_cast<uint32_t>(which)]);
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

bool read_file(Handle handle, void* buffer, uint32_t count, uint32_t* bytes_read) {
    DWORD moved = 0;
    BOOL ok = ReadFile(handle, buffer, count, &moved, nullptr);
    *bytes_read = moved;
    return ok != FALSE;
}

bool write_file(Handle handle, const void* bytes, uint32_t count, uint32_t* bytes_written) {
    DWORD moved = 0;
    BOOL ok = WriteFile(handle, bytes, count, &moved, nullptr);
    *bytes_written = moved;
    return ok != FALSE;
}

uint32_t last_error() { return GetLastError(); }

bool error_means_end_of_input(uint32_t code) { return code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF; }

int32_t message_box(Window owner, const char* text, const char* caption, uint32_t type) {
    return MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}

void exit_process(uint32_t status) { ExitProcess(status); }

}  // namespace platform
