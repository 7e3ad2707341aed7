// What the test suite's Windows launchers share: starting a program with
// standard handles of their choosing, and waiting for its exit status.
#pragma once

#include <windows.h>

// Starts program (or, with program null, the whole command line) with the
// three standard handles given; inheritable handles go with it.
inline bool start_with_handles(const char* program, char* command_line, HANDLE input, HANDLE output, HANDLE error,
                               DWORD flags, PROCESS_INFORMATION* process) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    // Wine, on a loaded machine, now and then fails to bring a new process up
    // and says only ERROR_INTERNAL_ERROR; nothing was started, so try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        *process = {};
        if (CreateProcessA(program, command_line, nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, process)) {
            return true;
        }
        if (GetLastError() != ERROR_INTERNAL_ERROR) return false;
    }
    return false;
}

// Waits for the process to end; its exit status.
inline DWORD exit_status_of(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process, &status);
    return status;
}
