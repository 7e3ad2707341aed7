// Child processes with pipes on their standard streams.
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <tuple>

// The parent gets the child's pid at once and does not wait for it; a failed fork comes back the
// same way, as -1. The three descriptors stay open in the caller. command[0] must be a path, as
// execv does not search PATH.
int start_command(const std::vector<std::string>& command, int input, int output, int error,
                  const std::vector<int>& ignored) {
    pid_t child = fork();
    if (child != 0) return child;
    for (int signal_number : ignored) signal(signal_number, SIG_IGN);
    // An ignored signal stays ignored through fork and exec, and run_program and CoProcess ignore
    // SIGPIPE in the test process. Coming after the loop, this also wins over a SIGPIPE in
    // ignored.
    signal(SIGPIPE, SIG_DFL);
    // Through fresh numbers first, so that one descriptor may fill two slots.
    int moved[3] = {fcntl(input, F_DUPFD, 10), fcntl(output, F_DUPFD, 10), fcntl(error, F_DUPFD, 10)};
    // With input 1 and output 0, a direct dup2(1, 0) would overwrite the output before it was
    // copied; the copies at 10 and above cannot be hit.
    for (int slot = 0; slot < 3; ++slot) dup2(moved[slot], slot);
    // Drops the moved copies and inherited pipe ends below 64: a writing end left open here would
    // keep its reader from seeing end of file.
    for (int descriptor = 3; descriptor < 64; ++descriptor) close(descriptor);
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit, not exit, so that the child does not flush stdio buffers or run exit handlers copied
    // from the test process.
    _exit(127);
}

// Blocks until each writing end is closed. A read error ends the loop as end of file does, and the
// bytes read so far are returned.
std::string read_all(int descriptor) {
    std::string bytes;
    char chunk[65536];
    for (ssize_t got; (got = read(descriptor, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
    return bytes;
}

// Puts the words in the order in which each part starts the next: wrapper, null launcher with its
// slot, before_program, program. The program must stay last, because run_program appends its
// arguments to the result.
std::vector<std::string> program_command(const std::string& null_slot, const std::vector<std::string>& before_program) {
    std::vector<std::string> command;
    if (const char* wrapper = getenv("POINTREC_WRAPPER")) {
        // Splits at white space alone, with no quoting: "a b" gives two words, so a wrapper path
        // may not contain a space.
        std::istringstream words(wrapper);
        for (std::string word; words >> word;) command.push_back(word);
    }
    if (!null_slot.empty()) {
        const char* launcher = getenv("POINTREC_NULL_LAUNCHER");
        if (launcher == nullptr) throw std::runtime_error("POINTREC_NULL_LAUNCHER is not set");
        command.push_back(launcher);
        command.push_back(null_slot);
    }
    command.insert(command.end(), before_program.begin(), before_program.end());
    const char* binary = getenv("POINTREC_BINARY");
    if (binary == nullptr) throw std::runtime_error("POINTREC_BINARY is not set");
    command.push_back(binary);
    return command;
}

namespace {

// Moves descriptor to target. When pipe() has already handed out the target number, there is
// nothing to move, and the close would shut the stream just set up.
void put_on(int descriptor, int target) {
    if (descriptor != target) {
        dup2(descriptor, target);
        close(descriptor);
    }
}

// The slave side can be opened only after grantpt and unlockpt. O_NOCTTY keeps the terminal from
// becoming the test process's own; the child is to take it.
int open_terminal(std::string* slave_name) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
    *slave_name = ptsname(master);
    return master;
}

// Gives the calling process a /dev of its own holding only the log socket.
// Mounts made here never reach the rest of the system.
bool private_dev_with_log(const std::string& socket_path) {
    if (unshare(CLONE_NEWNS) != 0) return false;
    // A new namespace can still share mount events with the old one. Without making the whole tree
    // private first, the tmpfs below could appear over the system's own /dev.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mount("none", "/dev", "tmpfs", 0, "mode=0755") != 0) return false;
    // A bind mount needs an existing target, and a plain file will do for a socket. The tmpfs now
    // hides the old /dev, so socket_path must lie outside it.
    int placeholder = open("/dev/log", O_WRONLY | O_CREAT, 0666);
    if (placeholder < 0) return false;
    close(placeholder);
    return mount(socket_path.c_str(), "/dev/log", nullptr, MS_BIND, nullptr) == 0;
}

// Does a single read, so the caller must poll first or make the descriptor non-blocking. End of
// file or a real error clears open; EINTR and EAGAIN change nothing, which the callers' final
// loops notice by the unchanged size. On a packet pipe or sequenced socket one read takes one
// packet, so read_sizes then lists packet sizes.
void drain(int descriptor, std::string& into, bool* open, std::vector<size_t>* read_sizes = nullptr) {
    char chunk[65536];
    ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got > 0) {
        into.append(chunk, static_cast<size_t>(got));
        if (read_sizes != nullptr) read_sizes->push_back(static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        *open = false;
    }
}

[[noreturn]] void execute(std::vector<std::string> command) {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

}  // namespace

bool open_terminal_pair(int* master, int* slave) {
    *master = posix_openpt(O_RDWR | O_NOCTTY);
    if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) return false;
    *slave = open(ptsname(*master), O_RDWR | O_NOCTTY);
    return *slave >= 0;
}

// Sets up the streams, forks, then feeds and drains them in one poll loop until the child has been
// reaped, and last collects what is still buffered. The *_by_pipe flags say which pipes exist, the
// *_open flags which are still being served.
RunResult run_program(const RunOptions& options) {
    std::vector<std::string> command = program_command(options.null_slot, options.launcher);
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    // Writing to a program that has closed its input must fail with EPIPE, which ends the feed
    // below, and not kill the test process. The setting outlasts this call.
    signal(SIGPIPE, SIG_IGN);
    int input_pipe[2] = {-1, -1};
    int output_pipe[2] = {-1, -1};
    int error_pipe[2] = {-1, -1};
    // Where options overlap, closing a stream wins over a descriptor or path given for it, and
    // error_to_output wins over both for the error stream.
    bool input_by_pipe = options.input_descriptor < 0 && !options.close_input;
    bool output_by_pipe = options.output_path.empty() && !options.close_output;
    bool error_by_pipe = options.error_path.empty() && !options.close_error && !options.error_to_output;
    if (input_by_pipe && pipe(input_pipe) != 0) throw std::runtime_error("pipe");
    if (output_by_pipe && options.output_sequenced) {
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, output_pipe) != 0) throw std::runtime_error("socketpair");
    } else if (output_by_pipe && pipe2(output_pipe, options.output_packets ? O_DIRECT : 0) != 0) {
        throw std::runtime_error("pipe");
    }
    if (output_by_pipe && options.output_reader_gone) {
        // Closed before the child exists, so that no write of its can succeed.
        close(output_pipe[0]);
        output_pipe[0] = -1;
    }
    if (error_by_pipe && pipe(error_pipe) != 0) throw std::runtime_error("pipe");
    std::string slave_name;
    int master = options.terminal ? open_terminal(&slave_name) : -1;

    pid_t child = fork();
    if (child == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (options.terminal) {
            // Only a session leader without a controlling terminal gets one by opening it, so the
            // new session must come before the open.
            setsid();
            // Becomes the controlling terminal; kept open so the terminal lives on.
            open(slave_name.c_str(), O_RDWR);
            close(master);
        }
        if (input_by_pipe) {
            // The child's own copy of the writing end would keep its input from ever ending.
            close(input_pipe[1]);
            put_on(input_pipe[0], 0);
        } else if (options.close_input) {
            close(0);
        } else {
            dup2(options.input_descriptor, 0);
        }
        if (output_by_pipe) {
            if (output_pipe[0] >= 0) close(output_pipe[0]);
            put_on(output_pipe[1], 1);
        } else if (options.close_output) {
            close(1);
        } else {
            int file = open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            put_on(file, 1);
        }
        // Must follow the setup of descriptor 1, since dup2 copies whatever stands there at that
        // moment.
        if (options.error_to_output) {
            dup2(1, 2);
        } else if (error_by_pipe) {
            close(error_pipe[0]);
            put_on(error_pipe[1], 2);
        } else if (options.close_error) {
            close(2);
        } else {
            int file = open(options.error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            put_on(file, 2);
        }
        if (options.output_size_limit >= 0) {
            // The disposition a shell gives its commands: a write past the
            // limit raises the signal unless the program itself ignores it.
            // An emulator is no part of the program under test, and the
            // system it plays has no such signal: there the write just fails.
            signal(SIGXFSZ, getenv("POINTREC_WRAPPER") != nullptr ? SIG_IGN : SIG_DFL);
            rlimit limit = {static_cast<rlim_t>(options.output_size_limit),
                            static_cast<rlim_t>(options.output_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Comes after the opens above because the new /dev hides the old one, the terminal's slave
        // included. The special status tells the caller that the setup failed, not the program.
        if (!options.system_log_socket.empty() && !private_dev_with_log(options.system_log_socket)) {
            _exit(NO_PRIVATE_DEV);
        }
        execute(command);
    }

    RunResult result;
    // Kept by the test, the reading end lets it see what the program left in the pipe.
    if (input_by_pipe && !options.keep_input_rest) close(input_pipe[0]);
    if (output_by_pipe) close(output_pipe[1]);
    if (error_by_pipe) close(error_pipe[1]);
    // Cleared only now for a reader that is gone: the child needed the flag to take the writing
    // end, and the parent to close its copy.
    if (output_pipe[0] < 0) output_by_pipe = false;
    size_t written = 0;
    bool input_open = input_by_pipe;
    bool output_open = output_by_pipe;
    bool error_open = error_by_pipe;
    bool terminal_open = master >= 0;
    bool stop_sent = options.stop_signal == 0;
    std::vector<size_t>* output_reads =
        options.output_packets || options.output_sequenced ? &result.output_reads : nullptr;
    // Never block on the child's input while it may be blocked on its output.
    if (input_open) fcntl(input_pipe[1], F_SETFL, O_NONBLOCK);
    if (input_open && options.input.empty()) {
        close(input_pipe[1]);
        input_open = false;
    }
    // The loop ends when the child has ended, not at the end of the pipes:
    // helpers an emulator starts may hold their writing ends open for long.
    int status = 0;
    bool exited = false;
    while (!exited) {
        pollfd watched[4];
        int count = 0;
        if (input_open) watched[count++] = {input_pipe[1], POLLOUT, 0};
        if (output_open) watched[count++] = {output_pipe[0], POLLIN, 0};
        if (error_open) watched[count++] = {error_pipe[0], POLLIN, 0};
        if (terminal_open) watched[count++] = {master, POLLIN, 0};
        // The timeout bounds how long the child's end can go unnoticed, as waitpid is asked once a
        // pass. With nothing left to watch, this is a plain 20 ms sleep.
        poll(watched, count, 20);
        for (int i = 0; i < count; ++i) {
            // Any event counts, not just the one asked for: a hang-up or error arrives
            // unrequested, and the read or write that follows turns it into a closed stream.
            if (watched[i].revents == 0) continue;
            int descriptor = watched[i].fd;
            if (input_open && descriptor == input_pipe[1]) {
                ssize_t put = write(descriptor, options.input.data() + written,
                                    std::min<size_t>(65536, options.input.size() - written));
                if (put > 0) written += static_cast<size_t>(put);
                // A full pipe is tried again on a later pass. If 65536 of 100000 bytes were taken,
                // the next write offers the other 34464. Another error, such as EPIPE, ends the
                // feed with the rest unwritten.
                bool full = put < 0 && (errno == EAGAIN || errno == EINTR);
                if ((put < 0 && !full) || written == options.input.size()) {
                    close(input_pipe[1]);
                    input_open = false;
                }
            } else if (output_open && descriptor == output_pipe[0]) {
                drain(descriptor, result.output, &output_open, output_reads);
            } else if (error_open && descriptor == error_pipe[0]) {
                drain(descriptor, result.error, &error_open);
            } else if (terminal_open && descriptor == master) {
                drain(descriptor, result.terminal, &terminal_open);
            }
        }
        // With a threshold of 10 and two reads of 6 bytes, the signal goes out at 12; a threshold
        // of 0 sends it on the first pass. It stands before waitpid so that the pid is not yet
        // reaped and cannot belong to another process.
        if (!stop_sent && result.output.size() >= options.stop_after_output) {
            kill(child, options.stop_signal);
            stop_sent = true;
        }
        exited = waitpid(child, &status, WNOHANG) == child;
    }
    if (input_by_pipe && options.keep_input_rest) {
        result.input_pipe_size = fcntl(input_pipe[0], F_GETPIPE_SZ);
        // The next reader gets what stands in the pipe, then what was not yet written to it.
        fcntl(input_pipe[0], F_SETFL, O_NONBLOCK);
        bool open = true;
        for (;;) {
            size_t before = result.input_rest.size();
            drain(input_pipe[0], result.input_rest, &open);
            if (!open || result.input_rest.size() == before) break;
        }
        // Of 100000 bytes, with 65536 written and 1000 read by the program, the pipe gave 64536
        // and this adds 34464: the 99000 bytes the program left.
        result.input_rest.append(options.input, written, std::string::npos);
        close(input_pipe[0]);
    }
    if (input_open) close(input_pipe[1]);
    // Whatever the pipes and the terminal still hold once the program has ended.
    int readable[3] = {output_open ? output_pipe[0] : -1, error_open ? error_pipe[0] : -1, terminal_open ? master : -1};
    std::string* into[3] = {&result.output, &result.error, &result.terminal};
    for (int i = 0; i < 3; ++i) {
        if (readable[i] < 0) continue;
        // A helper may still hold a writing end, and a blocking read would then wait for it after
        // the last byte.
        fcntl(readable[i], F_SETFL, O_NONBLOCK);
        bool open = true;
        for (;;) {
            size_t before = into[i]->size();
            drain(readable[i], *into[i], &open, i == 0 ? output_reads : nullptr);
            if (!open || into[i]->size() == before) break;
        }
    }
    if (output_by_pipe) close(output_pipe[0]);
    if (error_by_pipe) close(error_pipe[0]);
    if (master >= 0) close(master);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

CoProcess::CoProcess(const CoProcessOptions& options) {
    std::vector<std::string> command = program_command();
    signal(SIGPIPE, SIG_IGN);
    int input_pipe[2];
    int output_pipe[2];
    int error_pipe[2];
    // Close-on-exec keeps these ends out of the programs started here. The child's copies on 0, 1
    // and 2 survive, since dup2 does not pass the flag on.
    bool input_made = options.socket_input ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input_pipe) == 0
                                           : pipe2(input_pipe, O_CLOEXEC) == 0;
    if (!input_made || pipe2(output_pipe, O_CLOEXEC) != 0 || pipe2(error_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // Works on pipes only, so a size asked for together with socket_input throws. The kernel may
    // round the size up; input_pipe_size tells the real one.
    if (options.input_pipe_size > 0 && fcntl(input_pipe[1], F_SETPIPE_SZ, options.input_pipe_size) == -1) {
        throw std::runtime_error("F_SETPIPE_SZ");
    }
    // The flag belongs to the pipe's open description, which the child shares.
    if (options.nonblocking_input) fcntl(input_pipe[0], F_SETFL, O_NONBLOCK);
    child_ = fork();
    if (child_ == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(input_pipe[0], 0);
        dup2(output_pipe[1], 1);
        dup2(error_pipe[1], 2);
        execute(command);
    }
    // Kept open for the size queries. As a reader thus remains, write_input on a pipe gets no
    // EPIPE after the program ends, and blocks once the pipe is full.
    input_reader_ = input_pipe[0];
    close(output_pipe[1]);
    close(error_pipe[1]);
    input_ = input_pipe[1];
    output_ = output_pipe[0];
    error_ = error_pipe[0];
}

CoProcess::~CoProcess() {
    // end_unread and finish set child_ to -1 after reaping. The check matters, because kill with
    // -1 signals every process it may reach.
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    for (int descriptor : {input_, input_reader_, output_, error_}) {
        if (descriptor >= 0) close(descriptor);
    }
}

bool CoProcess::write_input(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = write(input_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// The timeout applies to each wait, not to the whole call, so a slow trickle can take far longer.
// On false, bytes holds what had arrived.
bool CoProcess::read_output(size_t count, int timeout_ms, std::string* bytes) {
    bytes->clear();
    while (bytes->size() < count) {
        pollfd ready = {output_, POLLIN, 0};
        if (poll(&ready, 1, timeout_ms) <= 0) return false;
        char chunk[4096];
        // Never reads past count, so later output stays for the next call or for finish. For 5000
        // bytes, one read asks for 4096 and, if that comes whole, the next for 904.
        ssize_t got = read(output_, chunk, std::min(sizeof chunk, count - bytes->size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes->append(chunk, static_cast<size_t>(got));
    }
    return true;
}

int CoProcess::input_pipe_size() const { return fcntl(input_reader_, F_GETPIPE_SZ); }

// Counts the bytes waiting in the input without consuming them; -1 when the query fails.
int CoProcess::input_pipe_held() const {
    int held = -1;
    return ioctl(input_reader_, FIONREAD, &held) == 0 ? held : -1;
}

// Leaves output and error unread, so the program must be able to end without anyone emptying its
// pipes. Returns the signal that ended it, or 0 if it exited by itself.
int CoProcess::end_unread(int stop_signal) {
    kill(child_, stop_signal);
    int status = 0;
    while (waitpid(child_, &status, 0) == -1 && errno == EINTR) {
    }
    child_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Without a signal, closing the input is what tells the program to end; with one, the input stays
// open so that end of file does not get there first. The child must not have been reaped yet, as
// child_ is the target of kill and waitpid.
RunResult CoProcess::finish(int stop_signal) {
    if (stop_signal != 0) {
        kill(child_, stop_signal);
    } else {
        close(input_);
        input_ = -1;
    }
    RunResult result;
    bool output_open = true;
    bool error_open = true;
    int status = 0;
    bool exited = false;
    // As in run_program: the pipes are read until the program has ended.
    while (!exited) {
        pollfd watched[2] = {{output_, POLLIN, 0}, {error_, POLLIN, 0}};
        poll(watched, 2, 20);
        if (output_open && watched[0].revents != 0) drain(output_, result.output, &output_open);
        if (error_open && watched[1].revents != 0) drain(error_, result.error, &error_open);
        exited = waitpid(child_, &status, WNOHANG) == child_;
    }
    child_ = -1;
    result.input_pipe_size = input_pipe_size();
    // The open flags are copied in, so a stream that already reached its end is not read again,
    // while the pointers let drain append to the result itself.
    for (auto [descriptor, into, open] :
         {std::tuple{output_, &result.output, output_open}, std::tuple{error_, &result.error, error_open}}) {
        fcntl(descriptor, F_SETFL, O_NONBLOCK);
        while (open) {
            size_t before = into->size();
            drain(descriptor, *into, &open);
            if (into->size() == before) break;
        }
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}
