// Test helper for the Windows program: starts it with a null handle in one
// standard slot (input, output or error) and the launcher's own handles in
// the others, and exits with its exit status. A closed descriptor does not
// become a null handle under an emulator; this does.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "launch.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: null_launcher input|output|error PROGRAM\n");
        return 2;
    }
    HANDLE handles[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                         GetStdHandle(STD_ERROR_HANDLE)};
    const char* const slots[3] = {"input", "output", "error"};
    int slot = 0;
    while (slot < 3 && std::strcmp(argv[1], slots[slot]) != 0) ++slot;
    if (slot == 3) {
        std::fprintf(stderr, "null_launcher: unknown slot %s\n", argv[1]);
        return 2;
    }
    handles[slot] = nullptr;
    PROCESS_INFORMATION process;
    if (!start_with_handles(argv[2], nullptr, handles[0], handles[1], handles[2], 0, &process)) {
        std::fprintf(stderr, "null_launcher: cannot start %s (error %lu)\n", argv[2], GetLastError());
        return 2;
    }
    return static_cast<int>(exit_status_of(process.hProcess));
}
