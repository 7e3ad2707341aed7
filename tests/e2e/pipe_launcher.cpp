// Test helper for the Windows program: starts it with the reading end of an
// anonymous pipe made by CreatePipe as its standard input, and its other
// standard handles the launcher's own. A second thread copies the launcher's
// own standard input into the pipe. Once the program has ended, whatever the
// pipe still holds (what its next reader would get) is written to REST_FILE,
// and the launcher exits with the program's exit status.
#include <windows.h>

#include <cstdio>

#include "launch.h"

namespace {

struct Feed {
    HANDLE from;
    HANDLE to;
};

DWORD WINAPI feed_pipe(void* parameter) {
    Feed* feed = static_cast<Feed*>(parameter);
    static char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(feed->from, chunk, sizeof chunk, &got, nullptr) || got == 0) break;
        DWORD done = 0;
        while (done < got) {
            DWORD put = 0;
            if (!WriteFile(feed->to, chunk + done, got - done, &put, nullptr)) {
                CloseHandle(feed->to);
                return 1;
            }
            done += put;
        }
    }
    CloseHandle(feed->to);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pipe_launcher REST_FILE PROGRAM\n");
        return 2;
    }
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
        std::fprintf(stderr, "pipe_launcher: no pipe (error %lu)\n", GetLastError());
        return 2;
    }
    // Only the reading end goes to the program: its input ends when the feed does.
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION process;
    if (!start_with_handles(argv[2], nullptr, read_end, GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE),
                            0, &process)) {
        std::fprintf(stderr, "pipe_launcher: cannot start %s (error %lu)\n", argv[2], GetLastError());
        return 2;
    }
    Feed feed = {GetStdHandle(STD_INPUT_HANDLE), write_end};
    HANDLE feeder = CreateThread(nullptr, 0, feed_pipe, &feed, 0, nullptr);
    DWORD status = exit_status_of(process.hProcess);

    // Reading the rest also unblocks a feed that waits for room in the pipe.
    HANDLE rest = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (rest == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "pipe_launcher: cannot create %s (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    static char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) || got == 0) break;
        DWORD put = 0;
        WriteFile(rest, chunk, got, &put, nullptr);
    }
    CloseHandle(rest);
    WaitForSingleObject(feeder, INFINITE);
    return static_cast<int>(status);
}
