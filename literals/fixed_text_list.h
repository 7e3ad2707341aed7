// Every fixed text of the program with its wording. SCRAMBLED texts are
// stored scrambled and made readable in place on first use; PLAIN ones are
// stored as they read. Formats use the program's own directive language.
// Included only where the table is built and by tests that need the wordings.
#pragma once

#define POINTREC_FIXED_TEXTS(SCRAMBLED, PLAIN)                                                                   \
    SCRAMBLED(BANNER_TEXT_1, "pointrec 1.0: text lines in, point records out\n")                                 \
    SCRAMBLED(BANNER_TEXT_2, "Reading standard input; records go to standard output.\n")                         \
    SCRAMBLED(SUMMARY_FORMAT, "%~,i record%1p written.\n")                                                       \
    SCRAMBLED(STDIN_DISPLAY_NAME, "standard input")                                                              \
    SCRAMBLED(STDOUT_DISPLAY_NAME, "standard output")                                                            \
    SCRAMBLED(STDERR_DISPLAY_NAME, "standard error")                                                             \
    PLAIN(LINE_BREAK_TEXT, "\r\n")                                                                               \
    SCRAMBLED(WRITE_NULL_CAPTION, "pointrec: write to a missing stream")                                         \
    SCRAMBLED(WRITE_FAILURE_FORMAT,                                                                              \
              "A write came up short.\n"                                                                         \
              "Call site: 0x%~x\nHandle: 0x%~x\nData at: 0x%~x\n"                                                \
              "Bytes requested: %i\nBytes written: %u\nStream: %s\n")                                            \
    SCRAMBLED(READ_NULL_FORMAT, "A read of %i byte%1p was asked of a missing stream; it reads as end of input.") \
    SCRAMBLED(READ_NULL_CAPTION, "pointrec: read from a missing stream")                                         \
    SCRAMBLED(FATAL_OPENING_TEXT, "\npointrec: fatal error\n")                                                   \
    SCRAMBLED(FATAL_CLOSING_TEXT, "pointrec: stopped with exit status 1\n")                                      \
    SCRAMBLED(BAD_WIDTH_FORMAT, "<bad width %i>")                                                                \
    PLAIN(ENDING_ES, "es")                                                                                       \
    PLAIN(ENDING_S, "s")                                                                                         \
    SCRAMBLED(PLURAL_ENDING, "ies")                                                                              \
    SCRAMBLED(HEX_DIGITS, "0123456789abcdef")                                                                    \
    SCRAMBLED(READ_FAILURE_FORMAT, "Reading %s failed with system error %u.\n")                                  \
    SCRAMBLED(READ_FAILURE_EXPLAINED_FORMAT, "Reading %s failed with system error %u (%s).\n")                   \
    SCRAMBLED(VERSION_TEXT, "pointrec 1.0\n")                                                                    \
    SCRAMBLED(HELP_ARGUMENT, "--help")                                                                           \
    SCRAMBLED(VERSION_ARGUMENT, "--version")                                                                     \
    SCRAMBLED(USAGE_TEXT,                                                                                        \
              "Usage: pointrec < input.txt > output.bin\n"                                                       \
              "Converts each line of standard input that holds two decimal numbers and a\n"                      \
              "label into a binary point record on standard output; other lines are skipped.\n"                  \
              "pointrec-check says why a line makes no record, pointrec-dump shows records.\n"                   \
              "\n"                                                                                               \
              "  --help     show this help and exit\n"                                                           \
              "  --version  show the version and exit\n"                                                         \
              "Any other argument is ignored.\n")                                                                \
    SCRAMBLED(PROGRESS_FORMAT, "\rpointrec: %~,u bytes read, %~,u records written, %.1u MB/s")                   \
    SCRAMBLED(PROGRESS_SLOW_FORMAT, "\rpointrec: %~,u bytes read, %~,u records written, %u kB/s")                \
    SCRAMBLED(TERMINAL_OUTPUT_TEXT,                                                                              \
              "pointrec: standard output is a terminal, and records are binary bytes that a\n"                   \
              "terminal would obey as controls. Send them to a file or a pipe, for example\n"                    \
              "pointrec < input.txt > output.bin, or read them with pointrec-dump.\n")
