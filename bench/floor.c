/* The floor of the design: exactly the system calls pointrec makes on the
 * same input (one read per byte, the banner, five writes per record, the
 * summary) and no other work. Which lines make records, and their label
 * lengths, come from the plan the generator wrote: two bytes per line, 0 for
 * a skipped line, else the label's length + 1.
 *
 *   floor PLAN < input > output
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static char record_bytes[1024 + 16];

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int plan_file = open(argv[1], O_RDONLY);
    struct stat info;
    if (plan_file < 0 || fstat(plan_file, &info) != 0) return 2;
    uint8_t* plan = malloc((size_t)info.st_size);
    if (plan == NULL || read(plan_file, plan, (size_t)info.st_size) != info.st_size) return 2;
    close(plan_file);
    size_t lines = (size_t)info.st_size / 2;

    write(2, record_bytes, 48); /* the two banner texts */
    write(2, record_bytes, 57);
    size_t line = 0;
    int length = 0;
    int at_end = 0;
    while (!at_end) {
        char byte;
        ssize_t got = read(0, &byte, 1);
        int line_done = 0;
        if (got <= 0) {
            at_end = 1;
            line_done = length > 0;
            if (!line_done) break;
        } else if (byte == '\n') {
            line_done = 1;
        } else if (byte != '\r') {
            line_done = ++length == 1023;
        }
        if (!line_done) continue;
        if (line < lines) {
            unsigned planned = plan[2 * line] | (unsigned)plan[2 * line + 1] << 8;
            if (planned != 0) {
                write(1, record_bytes, 1);
                write(1, record_bytes, 4);
                write(1, record_bytes, 4);
                write(1, record_bytes, 4);
                write(1, record_bytes, planned);
            }
        }
        ++line;
        length = 0;
    }
    write(2, record_bytes, 26); /* the summary */
    return 0;
}
