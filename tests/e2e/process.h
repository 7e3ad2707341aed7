// Runs the built program as a separate process with real pipes and files.
#pragma once

#include <cstddef>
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
    bool terminal = false;              // a controlling pseudo-terminal, read into RunResult::terminal
    long output_size_limit = -1;        // largest file the program may write (RLIMIT_FSIZE), -1 for none
    std::string null_slot;              // through POINTREC_NULL_LAUNCHER: "input", "output" or "error" null
    std::vector<std::string> launcher;  // a launcher and its arguments, run before the program (after the wrapper)
    bool keep_input_rest = false;       // the pipe on standard input is kept; its rest goes to RunResult::input_rest
    bool output_packets = false;        // the output pipe in packet mode (O_DIRECT)
    bool output_sequenced = false;      // or a sequenced-packet socket (SOCK_SEQPACKET) instead of a pipe
    bool error_to_output = false;       // standard error shares standard output's file or pipe (2>&1)
    int stop_signal = 0;                // sent to the program once stop_after_output bytes of output have come
    size_t stop_after_output = 0;
    // A socket that the program finds at /dev/log, in a mount namespace of its
    // own with an otherwise empty /dev (so no terminal either). A child that
    // cannot have one exits with NO_PRIVATE_DEV before the program starts.
    std::string system_log_socket;
    std::vector<std::string> arguments;  // the program's command-line arguments
};

inline constexpr int NO_PRIVATE_DEV = 126;

struct RunResult {
    std::string output;
    std::string error;
    std::string terminal;
    int status = -1;  // exit status, or -1 when a signal ended it
    int signal = 0;
    std::string input_rest;            // what the next reader of the input pipe gets (keep_input_rest)
    int input_pipe_size = -1;          // the input pipe's size once the program has ended (keep_input_rest)
    std::vector<size_t> output_reads;  // the size of each read from a packet-mode output pipe
};

// The command that runs the program: POINTREC_WRAPPER (if set, split on
// blanks), then POINTREC_NULL_LAUNCHER and the slot when null_slot is set,
// then the words before_program, then POINTREC_BINARY.
std::vector<std::string> program_command(const std::string& null_slot = "",
                                         const std::vector<std::string>& before_program = {});

RunResult run_program(const RunOptions& options);

// Starts command with input, output and error (any two may be one
// descriptor) as its standard streams, every other descriptor closed, the
// given signals ignored and SIGPIPE at its default; its process id.
int start_command(const std::vector<std::string>& command, int input, int output, int error,
                  const std::vector<int>& ignored = {});

// A pseudo-terminal: its master end and an open slave end, neither the
// caller's controlling terminal; false when the system has none to give.
bool open_terminal_pair(int* master, int* slave);

// Everything a descriptor gives until its end, or, when non-blocking, until nothing waits.
std::string read_all(int descriptor);

struct CoProcessOptions {
    bool nonblocking_input = false;  // the program finds its standard input non-blocking
    bool socket_input = false;       // standard input a stream socket (read a byte at a time), not a pipe
    int input_pipe_size = 0;         // the input pipe's size to begin with (F_SETPIPE_SZ), 0 for the default
};

// The program with a pipe on each standard stream, driven a step at a time,
// the way a caller that waits for each answer drives it.
class CoProcess {
public:
    explicit CoProcess(const CoProcessOptions& options = {});
    ~CoProcess();
    CoProcess(const CoProcess&) = delete;
    CoProcess& operator=(const CoProcess&) = delete;

    bool write_input(const std::string& bytes);
    // Exactly count bytes of output, or false once timeout_ms has passed without them.
    bool read_output(size_t count, int timeout_ms, std::string* bytes);
    // The input pipe's size now (F_GETPIPE_SZ), and the bytes it holds (FIONREAD).
    int input_pipe_size() const;
    int input_pipe_held() const;
    // Sends stop_signal and waits for the program's end, reading none of its
    // output meanwhile; answers the signal that ended it, or 0.
    int end_unread(int stop_signal);
    // Ends the input (or, with stop_signal, sends that signal instead), then
    // collects the rest of both outputs, the status and the input pipe's size.
    RunResult finish(int stop_signal = 0);

private:
    int child_ = -1;
    int input_ = -1;
    int input_reader_ = -1;  // kept, so that the pipe can still be looked at once the program has ended
    int output_ = -1;
    int error_ = -1;
};
