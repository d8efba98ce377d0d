/* The floor of a key's latency: a program that answers each read of its
 * terminal with a recorded frame in one write(), doing nothing else.
 *   echo_pty FRAMES
 * FRAMES holds records of a 4-byte little-endian length and that many bytes;
 * the first is written at start (the program's first screen), each later one
 * in answer to one read of standard input. Standard input is put in raw mode,
 * as a full-screen program puts it. Ends at the end of FRAMES or of input. */
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

static unsigned char *frames;
static long frames_len, at;

static int next_frame(void) {
    if (at + 4 > frames_len) return 0;
    unsigned long n = frames[at] | frames[at + 1] << 8 | (unsigned long)frames[at + 2] << 16 |
                      (unsigned long)frames[at + 3] << 24;
    at += 4;
    if (at + (long)n > frames_len) return 0;
    if (n > 0 && write(1, frames + at, n) != (ssize_t)n) return 0;
    at += (long)n;
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 2) { fprintf(stderr, "usage: echo_pty FRAMES\n"); return 2; }
    FILE *f = fopen(argv[1], "rb");
    if (!f) { perror(argv[1]); return 2; }
    fseek(f, 0, SEEK_END);
    frames_len = ftell(f);
    rewind(f);
    frames = malloc((size_t)frames_len + 1);
    if (fread(frames, 1, (size_t)frames_len, f) != (size_t)frames_len) { perror(argv[1]); return 2; }
    fclose(f);
    struct termios saved, raw;
    if (tcgetattr(0, &saved) == 0) {
        raw = saved;
        cfmakeraw(&raw);
        tcsetattr(0, TCSANOW, &raw);
    }
    next_frame();
    unsigned char key[256];
    while (read(0, key, sizeof key) > 0)
        if (!next_frame()) break;
    tcsetattr(0, TCSANOW, &saved);
    return 0;
}
