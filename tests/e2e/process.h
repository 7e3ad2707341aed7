// Runs the built program as a separate process with real pipes and files.
#pragma once

#include <string>
#include <vector>

struct RunOptions {
    std::string input;          // written to a pipe on standard input
    int input_descriptor = -1;  // or this descriptor (a file, a directory) instead
    bool close_input = false;   // or no standard input at all
    std::string output_path;    // standard output to this path instead of a pipe
    bool close_output = false;
    bool output_reader_gone = false;  // a pipe whose reading end is already closed
    bool close_error = false;
    std::string error_path;
    bool terminal = false;        // a controlling pseudo-terminal, read into RunResult::terminal
    long output_size_limit = -1;  // largest file the program may write (RLIMIT_FSIZE), -1 for none
    std::string null_slot;        // through POINTREC_NULL_LAUNCHER: "input", "output" or "error" null
    // A socket that the program finds at /dev/log, in a mount namespace of its
    // own with an otherwise empty /dev (so no terminal either). A child that
    // cannot have one exits with NO_PRIVATE_DEV before the program starts.
    std::string system_log_socket;
};

inline constexpr int NO_PRIVATE_DEV = 126;

struct RunResult {
    std::string output;
    std::string error;
    std::string terminal;
    int status = -1;  // exit status, or -1 when a signal ended it
    int signal = 0;
};

// The command that runs the program: POINTREC_WRAPPER (if set, split on
// blanks), then POINTREC_NULL_LAUNCHER and the slot when null_slot is set,
// then POINTREC_BINARY.
std::vector<std::string> program_command(const std::string& null_slot = "");

RunResult run_program(const RunOptions& options);
