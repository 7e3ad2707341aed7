// Test helper for the Windows program: starts it with a null handle in one
// standard slot (input, output or error) and the launcher's own handles in
// the others, and exits with its exit status. A closed descriptor does not
// become a null handle under an emulator; this does.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: null_launcher input|output|error PROGRAM\n");
        return 2;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (std::strcmp(argv[1], "input") == 0) {
        startup.hStdInput = nullptr;
    } else if (std::strcmp(argv[1], "output") == 0) {
        startup.hStdOutput = nullptr;
    } else if (std::strcmp(argv[1], "error") == 0) {
        startup.hStdError = nullptr;
    } else {
        std::fprintf(stderr, "null_launcher: unknown slot %s\n", argv[1]);
        return 2;
    }
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(argv[2], nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "null_launcher: cannot start %s (error %lu)\n", argv[2], GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
