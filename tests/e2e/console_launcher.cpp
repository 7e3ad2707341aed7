// Test helper for the Windows program: starts it with a console as its
// standard input, the console's input mode first set to START_MODE (hex), and
// its other standard handles the launcher's own. Once the program has set the
// mode it wants, the launcher types the lines of TYPED_FILE into the console,
// then Ctrl+C. When the program has ended, the launcher writes
// "console_launcher: status=HEX mode=HEX" (the program's exit status and the
// console's input mode then) on standard error, and exits with 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "launch.h"

namespace {

void type_key(HANDLE console, char character, WORD virtual_key) {
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = virtual_key;
        keys[i].Event.KeyEvent.uChar.AsciiChar = character;
        if (character == 0x03) keys[i].Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    }
    DWORD written = 0;
    WriteConsoleInputA(console, keys, 2, &written);
}

void type_text(HANDLE console, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char character = text[i];
        if (character == '\n') {
            type_key(console, '\r', VK_RETURN);
        } else {
            type_key(console, character, 0);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: console_launcher START_MODE TYPED_FILE PROGRAM\n");
        return 2;
    }
    DWORD start_mode = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 16));
    static char typed[65536];
    size_t typed_length = 0;
    if (FILE* file = std::fopen(argv[2], "rb")) {
        typed_length = std::fread(typed, 1, sizeof typed, file);
        std::fclose(file);
    } else {
        std::fprintf(stderr, "console_launcher: cannot read %s\n", argv[2]);
        return 2;
    }
    // A console of our own, without a window (there may be no display): the
    // launcher starts itself again in one, and waits for that copy.
    if (GetConsoleWindow() == nullptr && std::getenv("CONSOLE_LAUNCHER_INNER") == nullptr) {
        SetEnvironmentVariableA("CONSOLE_LAUNCHER_INNER", "1");
        PROCESS_INFORMATION inner;
        if (!start_with_handles(nullptr, GetCommandLineA(), GetStdHandle(STD_INPUT_HANDLE),
                                GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE), CREATE_NO_WINDOW,
                                &inner)) {
            std::fprintf(stderr, "console_launcher: cannot start again (error %lu)\n", GetLastError());
            return 2;
        }
        return static_cast<int>(exit_status_of(inner.hProcess));
    }
    // The break typed at the end is the program's; the launcher shares its console.
    SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "console_launcher: no console input (error %lu)\n", GetLastError());
        return 2;
    }
    if (!SetConsoleMode(console, start_mode)) {
        std::fprintf(stderr, "console_launcher: console mode %lx refused (error %lu)\n", start_mode, GetLastError());
        return 2;
    }
    PROCESS_INFORMATION process;
    if (!start_with_handles(argv[3], nullptr, console, GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE),
                            0, &process)) {
        std::fprintf(stderr, "console_launcher: cannot start %s (error %lu)\n", argv[3], GetLastError());
        return 2;
    }
    // Typed only once the program has changed the mode (START_MODE must differ
    // from what it sets), so that the keys meet the mode it set.
    DWORD mode = start_mode;
    for (int waited = 0; waited < 1000 && GetConsoleMode(console, &mode) && mode == start_mode; ++waited) Sleep(10);
    Sleep(200);
    type_text(console, typed, typed_length);
    // The emulator's console takes no Ctrl+Z for the end of input; Ctrl+C, which
    // the console turns into a break only with processed input on, ends the run.
    type_key(console, 0x03, 'C');
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 0xdead);
    DWORD status = exit_status_of(process.hProcess);
    mode = 0;
    GetConsoleMode(console, &mode);
    std::fprintf(stderr, "console_launcher: status=%lx mode=%lx\n", static_cast<unsigned long>(status),
                 static_cast<unsigned long>(mode));
    return 0;
}
