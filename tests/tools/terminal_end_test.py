#!/usr/bin/env python3
"""The companions at a terminal: the first end of input (Ctrl+D on an
empty line, or a second one behind a begun line) ends the stream, and the
checker's run after the verdict of the line it ends; nothing more is waited
for, not even for standard input named twice.

  terminal_end_test.py POINTREC_CHECK POINTREC_DUMP

POINTREC_WRAPPER, when set, is the emulator command that runs the programs.
"""
import os
import pty
import select
import sys
import time

CTRL_D = b"\x04"
VERDICT = b'line 1: record 1.00000 2.00000 "x": "1 2 x"'

# name | program | its arguments | what is typed | how many Ctrl+D follow it,
# each apart | what the terminal must then show
CASES = [
    ("a last line typed without Enter", "check", ["--all"], b"1 2 x", 2, VERDICT),
    ("a last line typed with Enter", "check", ["--all"], b"1 2 x\n", 1, VERDICT),
    ("standard input named twice", "check", ["--all", "-", "-"], b"1 2 x\n", 1, b"(standard input):" + VERDICT),
    ("standard input named twice to the inspector", "dump", ["-", "-"], b"", 1, b""),
]


def read_until_exit(fd, pid, seconds):
    """What the terminal shows until the program ends, and its wait status
    (None when it is still running after seconds)."""
    shown = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                shown += os.read(fd, 4096)
            except OSError:  # the program has ended and closed the terminal
                pass
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return shown, status
    return shown, None


def check(command, typed, ends, expected):
    """None when the command, typed to and then sent ends Ctrl+D one by one,
    runs until the last of them and then ends, having shown what is
    expected; else what went wrong."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(command[0], command)
    try:
        os.write(fd, typed)
        shown = b""
        status = None
        for sent in range(1, ends + 1):
            os.write(fd, CTRL_D)
            more, status = read_until_exit(fd, pid, 20 if sent == ends else 0.5)
            shown += more
            if sent < ends and status is not None:
                return f"ended after {sent} Ctrl+D, not {ends}: {shown!r}"
        if status is None:
            return f"still running after {ends} Ctrl+D: {shown!r}"
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            return f"wait status {status:#x}: {shown!r}"
        if expected not in shown:
            return f"not shown {expected!r}: {shown!r}"
        return None
    finally:
        try:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(fd)


def main():
    programs = {"check": sys.argv[1], "dump": sys.argv[2]}
    wrapper = os.environ.get("POINTREC_WRAPPER", "").split()
    failures = 0
    for name, program, arguments, typed, ends, expected in CASES:
        error = check(wrapper + [programs[program], *arguments], typed, ends, expected)
        if error is not None:
            print(f"FAIL: {name}: {error}")
            failures += 1
    if failures == 0:
        print(f"the companions end at the first end of input: {len(CASES)} cases")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
