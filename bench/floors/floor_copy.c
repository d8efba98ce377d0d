/* The input and output floor of a batch: standard input read to its end in
 * 64 KiB blocks, then the bytes of FILE written to standard output in 64 KiB
 * blocks, and nothing computed.
 *   floor_copy FILE < queries
 * Given a batch's input and the rows it answers, it costs what reading the
 * one and writing the other cost, which no batch avoids. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

enum { Block = 1 << 16 };

static char buffer[Block];

static int put(const char *bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(1, bytes + done, size - done);
        if (n <= 0) return 0;
        done += (size_t)n;
    }
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: floor_copy FILE < input\n");
        return 2;
    }
    ssize_t n;
    while ((n = read(0, buffer, Block)) > 0) {
    }
    if (n < 0) { perror("floor_copy: read"); return 2; }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) { perror("floor_copy: open"); return 2; }
    while ((n = read(fd, buffer, Block)) > 0)
        if (!put(buffer, (size_t)n)) { perror("floor_copy: write"); return 2; }
    if (n < 0) { perror("floor_copy: read"); return 2; }
    close(fd);
    return 0;
}
