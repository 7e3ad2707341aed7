/* The same conversion written for speed, as a user might write it in C when
 * no byte past a line needs to stay unread: 1 MiB block reads, memchr for
 * the line ends, a one-pass fixed-point parse and a 1 MiB output buffer.
 * bench/run.py checks that it writes the same records as pointrec.
 *
 *   converter < input > output
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#ifndef BLOCK
#define BLOCK (1 << 20) /* run.py also builds it with a tiny block to test lines across blocks */
#endif
#define PIECE 1023 /* characters a line holds; longer lines are taken in pieces */

static unsigned char input[BLOCK];
static unsigned char output[1 << 20];
static size_t output_length;
static unsigned char line[PIECE];
static size_t line_length;
static unsigned long records;

static int is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static void flush_output(void) {
    size_t done = 0;
    while (done < output_length) {
        ssize_t wrote = write(1, output + done, output_length - done);
        if (wrote <= 0) {
            perror("converter: write");
            _exit(1);
        }
        done += (size_t)wrote;
    }
    output_length = 0;
}

/* A number at *at, scaled to five places: 1 when it reads, with *at moved
 * behind it. The text ends at end or at a NUL. */
static int number(const unsigned char** at, const unsigned char* end, int32_t* value) {
    const unsigned char* p = *at;
    while (p < end && is_blank(*p)) ++p;
    int negative = p < end && *p == '-';
    p += negative;
    unsigned digits = 0;
    uint64_t whole = 0;
    for (; p < end && (unsigned)(*p - '0') < 10; ++p, ++digits) {
        /* Beyond 100000 the value is out of range whatever follows; stop growing. */
        if (whole < 100000) whole = whole * 10 + (unsigned)(*p - '0');
    }
    uint32_t fraction = 0;
    unsigned places = 0;
    int round_up = 0;
    if (p < end && *p == '.') {
        for (++p; p < end && (unsigned)(*p - '0') < 10; ++p, ++places) {
            if (places < 5) fraction = fraction * 10 + (unsigned)(*p - '0');
            else if (places == 5) round_up = *p >= '5';
        }
    }
    *at = p;
    digits += places;
    if (digits == 0 || digits > 80) return 0;
    for (; places < 5; ++places) fraction *= 10;
    uint64_t magnitude = whole * 100000 + fraction + (unsigned)round_up;
    if (magnitude > (negative ? 2147483648u : 2147483647u)) return 0;
    *value = negative ? (int32_t)(0 - (uint32_t)magnitude) : (int32_t)magnitude;
    return 1;
}

static void put32(unsigned char* to, uint32_t v) {
    to[0] = (unsigned char)v;
    to[1] = (unsigned char)(v >> 8);
    to[2] = (unsigned char)(v >> 16);
    to[3] = (unsigned char)(v >> 24);
}

/* One line without its LF and without CRs, at most PIECE characters. */
static void convert(const unsigned char* text, size_t length) {
    const unsigned char* end = text + length;
    const unsigned char* p = text;
    int32_t first, second;
    /* Each number needs a separator behind it; a NUL ends the text. */
    if (!number(&p, end, &first) || p == end || *p == 0) return;
    ++p;
    if (!number(&p, end, &second) || p == end || *p == 0) return;
    ++p;
    while (p < end && is_blank(*p)) ++p;
    if (p == end || *p == 0) return;
    const unsigned char* label = p;
    if (*p == '"') {
        label = ++p;
        while (p < end && *p != '"' && *p != 0) ++p;
    } else {
        while (p < end && *p != 0 && !is_blank(*p)) ++p;
    }
    size_t size = (size_t)(p - label);
    if (sizeof output - output_length < size + 14) flush_output();
    unsigned char* to = output + output_length;
    to[0] = 2;
    put32(to + 1, (uint32_t)(size + 14));
    put32(to + 5, (uint32_t)first);
    put32(to + 9, (uint32_t)second);
    memcpy(to + 13, label, size);
    to[13 + size] = 0;
    output_length += size + 14;
    ++records;
}

/* Bytes of a line that need gathering (across blocks, with CRs, or long). */
static void gather(const unsigned char* from, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (from[i] == '\r') continue;
        line[line_length++] = from[i];
        if (line_length == PIECE) {
            convert(line, PIECE);
            line_length = 0;
        }
    }
}

int main(void) {
    fputs("converter: text lines in, point records out\n", stderr);
    for (;;) {
        ssize_t got = read(0, input, sizeof input);
        if (got < 0) {
            perror("converter: read");
            return 1;
        }
        if (got == 0) break;
        const unsigned char* p = input;
        const unsigned char* end = input + got;
        for (;;) {
            const unsigned char* lf = memchr(p, '\n', (size_t)(end - p));
            if (lf == NULL) {
                gather(p, (size_t)(end - p));
                break;
            }
            size_t length = (size_t)(lf - p);
            /* The common line is whole in the block, short and free of CRs. */
            if (line_length == 0 && length <= PIECE && memchr(p, '\r', length) == NULL) {
                convert(p, length);
            } else {
                gather(p, length);
                convert(line, line_length);
                line_length = 0;
            }
            p = lf + 1;
        }
    }
    if (line_length > 0) convert(line, line_length);
    flush_output();
    fprintf(stderr, "%lu records written.\n", records);
    return 0;
}
