// Test helper for the Windows program: runs it on a console of its own, as
// a user at a console would, and tells what came of it on standard error.
//
//   console_launcher START_MODE TYPED_FILE PROGRAM
// Standard input is the console, its input mode first set to START_MODE
// (hex). Once the program has set the mode it wants, the lines of TYPED_FILE
// are typed into the console, then Ctrl+C. Then the launcher writes
// "console_launcher: status=HEX mode=HEX" (the program's exit status and the
// console's input mode).
//
//   console_launcher --break-blocked-output INPUT_FILE OUTPUT_FILE PROGRAM
// Standard input is INPUT_FILE, standard output a pipe of one page that
// nobody reads. Once the program is blocked on it, a Ctrl+C goes to the
// console; when the program has ended, what the pipe holds goes to
// OUTPUT_FILE and the launcher writes "console_launcher: status=HEX
// position=N milliseconds=N" (where the input was left, and how long the
// program took to end after the break).
//
//   console_launcher --break-inherited-output PROGRAM
// The program's standard input and output are the launcher's own. Once the
// input stands still, a Ctrl+C goes to the console; when the program has
// ended the launcher writes "console_launcher: status=HEX milliseconds=N".
//
// Every way the program's standard error is the launcher's, and the
// launcher exits with 0 once it has said what it saw.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Types the lines of typed into the console once the program has changed its
// mode from start_mode, then Ctrl+C; returns the exit status and the mode.
int type_then_break(HANDLE console, DWORD start_mode, const char* typed_path, const char* program) {
    static char typed[65536];
    size_t typed_length = 0;
    if (FILE* file = std::fopen(typed_path, "rb")) {
        typed_length = std::fread(typed, 1, sizeof typed, file);
        std::fclose(file);
    } else {
        std::fprintf(stderr, "console_launcher: cannot read %s\n", typed_path);
        return 2;
    }
    if (!SetConsoleMode(console, start_mode)) {
        std::fprintf(stderr, "console_launcher: console mode %lx refused (error %lu)\n", start_mode, GetLastError());
        return 2;
    }
    PROCESS_INFORMATION process;
    if (!start_with_handles(program, nullptr, console, GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE),
                            0, &process)) {
        std::fprintf(stderr, "console_launcher: cannot start %s (error %lu)\n", program, GetLastError());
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

int break_blocked_output(const char* input_path, const char* output_path, const char* program) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE input = CreateFileA(input_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                               OPEN_EXISTING, 0, nullptr);
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (input == INVALID_HANDLE_VALUE || !CreatePipe(&read_end, &write_end, &inheritable, 4096)) {
        std::fprintf(stderr, "console_launcher: no input or no pipe (error %lu)\n", GetLastError());
        return 2;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION process;
    if (!start_with_handles(program, nullptr, input, write_end, GetStdHandle(STD_ERROR_HANDLE), 0, &process)) {
        std::fprintf(stderr, "console_launcher: cannot start %s (error %lu)\n", program, GetLastError());
        return 2;
    }
    CloseHandle(write_end);
    // Blocked: the pipe holds bytes, and no more come for a while.
    DWORD held = 0;
    for (int still = 0, waited = 0; still < 30 && waited < 1000; ++waited) {
        DWORD now = 0;
        PeekNamedPipe(read_end, nullptr, 0, nullptr, &now, nullptr);
        still = now != 0 && now == held ? still + 1 : 0;
        held = now;
        Sleep(10);
    }
    DWORD broke_at = GetTickCount();
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 0xdead);
    DWORD status = exit_status_of(process.hProcess);
    DWORD milliseconds = GetTickCount() - broke_at;
    HANDLE output = CreateFileA(output_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    static char chunk[65536];
    for (DWORD got = 0; ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0;) {
        DWORD put = 0;
        WriteFile(output, chunk, got, &put, nullptr);
    }
    CloseHandle(output);
    LARGE_INTEGER position = {};
    LARGE_INTEGER none = {};
    SetFilePointerEx(input, none, &position, FILE_CURRENT);
    std::fprintf(stderr, "console_launcher: status=%lx position=%lld milliseconds=%lu\n",
                 static_cast<unsigned long>(status), static_cast<long long>(position.QuadPart),
                 static_cast<unsigned long>(milliseconds));
    return 0;
}

// The program gets the launcher's own standard streams (a file, and a Unix
// pipe nobody reads, on which Wine cannot cancel a blocked write). Once the
// input stands still the program is blocked, and a Ctrl+C goes to the console.
int break_inherited_output(const char* program) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process;
    if (!start_with_handles(program, nullptr, input, GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE), 0,
                            &process)) {
        std::fprintf(stderr, "console_launcher: cannot start %s (error %lu)\n", program, GetLastError());
        return 2;
    }
    LONGLONG held = -1;
    for (int still = 0, waited = 0; still < 30 && waited < 1000; ++waited) {
        LARGE_INTEGER now = {};
        LARGE_INTEGER none = {};
        SetFilePointerEx(input, none, &now, FILE_CURRENT);
        still = now.QuadPart > 0 && now.QuadPart == held ? still + 1 : 0;
        held = now.QuadPart;
        Sleep(10);
    }
    DWORD broke_at = GetTickCount();
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 0xdead);
    DWORD status = exit_status_of(process.hProcess);
    std::fprintf(stderr, "console_launcher: status=%lx milliseconds=%lu\n", static_cast<unsigned long>(status),
                 static_cast<unsigned long>(GetTickCount() - broke_at));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool blocked_output = argc == 5 && std::strcmp(argv[1], "--break-blocked-output") == 0;
    bool inherited_output = argc == 3 && std::strcmp(argv[1], "--break-inherited-output") == 0;
    if (argc != 4 && !blocked_output && !inherited_output) {
        std::fprintf(stderr,
                     "usage: console_launcher START_MODE TYPED_FILE PROGRAM\n"
                     "       console_launcher --break-blocked-output INPUT_FILE OUTPUT_FILE PROGRAM\n"
                     "       console_launcher --break-inherited-output PROGRAM\n");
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
    // The break at the end is the program's; the launcher shares its console.
    SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
    if (blocked_output) return break_blocked_output(argv[2], argv[3], argv[4]);
    if (inherited_output) return break_inherited_output(argv[2]);
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "console_launcher: no console input (error %lu)\n", GetLastError());
        return 2;
    }
    return type_then_break(console, static_cast<DWORD>(std::strtoul(argv[1], nullptr, 16)), argv[2], argv[3]);
}
