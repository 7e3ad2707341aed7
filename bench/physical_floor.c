/* The physical floor of any conversion: the input read in 1 MiB blocks and
 * its line ends counted with memchr, nothing parsed and nothing written. No
 * program that looks at every line can take less time than this on the
 * same input. (bench/floor.c is another floor: that of the one-byte design.)
 *
 *   physical_floor < input     prints the number of LFs on standard error
 */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static unsigned char block[1 << 20];

int main(void) {
    unsigned long line_ends = 0;
    for (;;) {
        ssize_t got = read(0, block, sizeof block);
        if (got < 0) {
            perror("physical_floor: read");
            return 1;
        }
        if (got == 0) break;
        const unsigned char* p = block;
        const unsigned char* end = block + got;
        while ((p = memchr(p, '\n', (size_t)(end - p))) != NULL) {
            ++line_ends;
            ++p;
        }
    }
    fprintf(stderr, "%lu\n", line_ends);
    return 0;
}
