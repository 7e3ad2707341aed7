// Test helper for the Windows program: starts it with one end of a named pipe
// of message type as one of its standard handles, the others the launcher's own.
//
//   message_pipe_launcher input message|byte SPLIT REST_FILE PROGRAM
//     The program reads the client end, in the read mode given. A second
//     thread writes the launcher's own standard input into the pipe as
//     messages: SPLIT is lines:N (N lines to a message), bytes:N (N bytes to
//     a message, lines cut anywhere) or empty:N (as lines:N, with an empty
//     message after each). Once the program has ended, whatever the pipe
//     still holds (what its next reader would get) is written to REST_FILE.
//
//   message_pipe_launcher output read|write SIZES_FILE PROGRAM
//     The program writes the client end, opened for reading and writing or
//     for writing alone (with the right to ask for its attributes, which a
//     message pipe's writer needs to learn the pipe's type). The launcher
//     reads it message by message, copies the bytes to its own standard
//     output and writes the size of each message, one a line, to SIZES_FILE.
//
// Either way the launcher exits with the program's exit status.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launch.h"

namespace {

constexpr DWORD PIPE_BUFFER = 65536;

std::string unique_pipe_name() {
    char name[128];
    std::snprintf(name, sizeof name, "\\\\.\\pipe\\pointrec-messages-%lu-%lu", GetCurrentProcessId(), GetTickCount());
    return name;
}

std::string read_all(HANDLE from) {
    std::string bytes;
    static char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, chunk, sizeof chunk, &got, nullptr) || got == 0) break;
        bytes.append(chunk, got);
    }
    return bytes;
}

bool write_all(HANDLE to, const char* bytes, size_t count) {
    DWORD put = 0;
    for (size_t done = 0; done < count; done += put) {
        if (!WriteFile(to, bytes + done, static_cast<DWORD>(count - done), &put, nullptr)) return false;
    }
    return true;
}

// The input cut into the messages that SPLIT asks for.
bool split_messages(const std::string& input, const char* split, std::vector<std::string>* messages) {
    const char* colon = std::strchr(split, ':');
    if (colon == nullptr) return false;
    const std::string how(split, colon);
    const size_t count = std::strtoul(colon + 1, nullptr, 10);
    if (count == 0) return false;
    if (how == "bytes") {
        for (size_t at = 0; at < input.size(); at += count) messages->push_back(input.substr(at, count));
        return true;
    }
    if (how != "lines" && how != "empty") return false;
    size_t start = 0;
    while (start < input.size()) {
        size_t end = start;
        for (size_t lines = 0; lines < count && end < input.size(); ++lines) {
            size_t line_feed = input.find('\n', end);
            end = line_feed == std::string::npos ? input.size() : line_feed + 1;
        }
        messages->push_back(input.substr(start, end - start));
        if (how == "empty") messages->push_back("");
        start = end;
    }
    return true;
}

struct Feed {
    HANDLE to;
    const std::vector<std::string>* messages;
};

// Each message is one write; the program's input ends when the feed closes its end.
DWORD WINAPI feed_pipe(void* parameter) {
    Feed* feed = static_cast<Feed*>(parameter);
    DWORD status = 0;
    for (const std::string& message : *feed->messages) {
        DWORD put = 0;
        if (!WriteFile(feed->to, message.data(), static_cast<DWORD>(message.size()), &put, nullptr) ||
            put != message.size()) {
            status = 1;
            break;
        }
    }
    CloseHandle(feed->to);
    return status;
}

int run_with_input(const char* read_mode, const char* split, const char* rest_path, const char* program) {
    const bool message_read = std::strcmp(read_mode, "message") == 0;
    if (!message_read && std::strcmp(read_mode, "byte") != 0) {
        std::fprintf(stderr, "message_pipe_launcher: unknown read mode %s\n", read_mode);
        return 2;
    }
    std::vector<std::string> messages;
    if (!split_messages(read_all(GetStdHandle(STD_INPUT_HANDLE)), split, &messages)) {
        std::fprintf(stderr, "message_pipe_launcher: unknown split %s\n", split);
        return 2;
    }
    const std::string name = unique_pipe_name();
    HANDLE server =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                         PIPE_BUFFER, PIPE_BUFFER, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "message_pipe_launcher: no pipe (error %lu)\n", GetLastError());
        return 2;
    }
    // The client end goes to the program; the launcher keeps its own copy to read the rest.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE client = CreateFileA(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, &inheritable, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "message_pipe_launcher: cannot open the pipe (error %lu)\n", GetLastError());
        return 2;
    }
    DWORD mode = message_read ? PIPE_READMODE_MESSAGE : PIPE_READMODE_BYTE;
    if (!SetNamedPipeHandleState(client, &mode, nullptr, nullptr)) {
        std::fprintf(stderr, "message_pipe_launcher: cannot set the read mode (error %lu)\n", GetLastError());
        return 2;
    }
    PROCESS_INFORMATION process;
    if (!start_with_handles(program, nullptr, client, GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE),
                            0, &process)) {
        std::fprintf(stderr, "message_pipe_launcher: cannot start %s (error %lu)\n", program, GetLastError());
        return 2;
    }
    Feed feed = {server, &messages};
    HANDLE feeder = CreateThread(nullptr, 0, feed_pipe, &feed, 0, nullptr);
    DWORD status = exit_status_of(process.hProcess);

    // Reading the rest also unblocks a feed that waits for room in the pipe;
    // it ends once the feed has closed its end and the pipe is empty.
    HANDLE rest = CreateFileA(rest_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (rest == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "message_pipe_launcher: cannot create %s (error %lu)\n", rest_path, GetLastError());
        return 2;
    }
    static char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(client, chunk, sizeof chunk, &got, nullptr) && GetLastError() != ERROR_MORE_DATA) break;
        write_all(rest, chunk, got);
    }
    CloseHandle(rest);
    WaitForSingleObject(feeder, INFINITE);
    return static_cast<int>(status);
}

int run_with_output(const char* access, const char* sizes_path, const char* program) {
    DWORD rights = 0;
    if (std::strcmp(access, "read") == 0) {
        rights = GENERIC_READ | GENERIC_WRITE;
    } else if (std::strcmp(access, "write") == 0) {
        rights = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    } else {
        std::fprintf(stderr, "message_pipe_launcher: unknown access %s\n", access);
        return 2;
    }
    const std::string name = unique_pipe_name();
    HANDLE server =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                         PIPE_BUFFER, PIPE_BUFFER, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "message_pipe_launcher: no pipe (error %lu)\n", GetLastError());
        return 2;
    }
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE client = CreateFileA(name.c_str(), rights, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "message_pipe_launcher: cannot open the pipe (error %lu)\n", GetLastError());
        return 2;
    }
    PROCESS_INFORMATION process;
    if (!start_with_handles(program, nullptr, GetStdHandle(STD_INPUT_HANDLE), client, GetStdHandle(STD_ERROR_HANDLE), 0,
                            &process)) {
        std::fprintf(stderr, "message_pipe_launcher: cannot start %s (error %lu)\n", program, GetLastError());
        return 2;
    }
    // Only the program holds the writing end now: the pipe breaks when it ends.
    CloseHandle(client);

    std::string sizes;
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    static char chunk[65536];
    size_t message = 0;
    for (;;) {
        DWORD got = 0;
        BOOL whole = ReadFile(server, chunk, sizeof chunk, &got, nullptr);
        if (!whole && GetLastError() != ERROR_MORE_DATA) break;
        write_all(output, chunk, got);
        message += got;
        // A message longer than the chunk goes on in the next read.
        if (whole) {
            sizes += std::to_string(message) + "\n";
            message = 0;
        }
    }
    DWORD status = exit_status_of(process.hProcess);
    HANDLE file = CreateFileA(sizes_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "message_pipe_launcher: cannot create %s (error %lu)\n", sizes_path, GetLastError());
        return 2;
    }
    write_all(file, sizes.data(), sizes.size());
    CloseHandle(file);
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "input") == 0) return run_with_input(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 5 && std::strcmp(argv[1], "output") == 0) return run_with_output(argv[2], argv[3], argv[4]);
    std::fprintf(stderr,
                 "usage: message_pipe_launcher input message|byte SPLIT REST_FILE PROGRAM\n"
                 "       message_pipe_launcher output read|write SIZES_FILE PROGRAM\n");
    return 2;
}
