/* The floor of a batch of queries: keru.dat mapped once, standard input read
 * whole, a binary search per query in the mapping, the answers gathered in
 * one buffer and written in large blocks.
 *   floor_batch zip FILE < zips        (one five-digit ZIP code a line)
 *   floor_batch city FILE < queries    (STATE, a blank or comma, PREFIX)
 * Prints what keru zip - / keru city - print for the same lines, for names in
 * plain ASCII (the bundled list has no others); a query that finds nothing
 * is named on standard error and makes the status 1. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "keru_file.h"

static const unsigned char *file;
static long zip_count, city_count;

static char *out;
static size_t out_len, out_cap;

static void flush_out(void) {
    size_t done = 0;
    while (done < out_len) {
        ssize_t n = write(1, out + done, out_len - done);
        if (n <= 0) { perror("floor_batch: write"); exit(2); }
        done += (size_t)n;
    }
    out_len = 0;
}

static void put_row(int zip, const unsigned char *record) {
    if (out_len + 64 > out_cap) flush_out();
    int name_len = NAME_BYTES;
    while (name_len > 0 && record[2 + name_len - 1] == ' ') --name_len;
    char *p = out + out_len;
    p[0] = (char)('0' + zip / 10000); p[1] = (char)('0' + zip / 1000 % 10); p[2] = (char)('0' + zip / 100 % 10);
    p[3] = (char)('0' + zip / 10 % 10); p[4] = (char)('0' + zip % 10); p[5] = ',';
    memcpy(p + 6, record + 2, (size_t)name_len);
    p += 6 + name_len;
    *p++ = ','; *p++ = (char)record[0]; *p++ = (char)record[1]; *p++ = '\n';
    out_len = (size_t)(p - out);
}

static const unsigned char *city_record(long j) { return file + city_record_offset(zip_count, j); }

/* The city record of the range holding zip, or NULL. */
static const unsigned char *find_zip(int zip) {
    long lo = 1, hi = zip_count, hit = 0;  /* last range whose start <= zip */
    while (lo <= hi) {
        long mid = lo + (hi - lo) / 2;
        if (code_value(file + zip_record_offset(mid)) <= zip) { hit = mid; lo = mid + 1; } else hi = mid - 1;
    }
    if (hit == 0 || code_value(file + zip_record_offset(hit) + 3) < zip) return NULL;
    long j = code_value(file + zip_record_offset(hit) + 6);
    return j >= 1 && j <= city_count ? city_record(j) : NULL;
}

static int fold(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

static int compare_key(const unsigned char *key, int len, const unsigned char *record) {
    for (int k = 0; k < len; ++k) {
        int d = fold(key[k]) - fold(record[k]);
        if (d) return d;
    }
    return 0;
}

/* The first city record whose key begins with key, or NULL. */
static const unsigned char *find_city(const unsigned char *key, int len) {
    long lo = 1, hi = city_count, first = 0;
    while (lo <= hi) {
        long mid = lo + (hi - lo) / 2;
        if (compare_key(key, len, city_record(mid)) <= 0) { first = mid; hi = mid - 1; } else lo = mid + 1;
    }
    return first && compare_key(key, len, city_record(first)) == 0 ? city_record(first) : NULL;
}

int main(int argc, char **argv) {
    if (argc != 3 || (strcmp(argv[1], "zip") != 0 && strcmp(argv[1], "city") != 0)) {
        fprintf(stderr, "usage: floor_batch zip|city FILE < queries\n");
        return 2;
    }
    int by_zip = strcmp(argv[1], "zip") == 0;
    int fd = open(argv[2], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) { perror(argv[2]); return 2; }
    file = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (file == MAP_FAILED) { perror("floor_batch: mmap"); return 2; }
    zip_count = code_value(file);
    city_count = code_value(file + city_record_offset(zip_count, 0));

    size_t in_cap = 1 << 20, in_len = 0;
    char *in = malloc(in_cap);
    for (;;) {
        if (in_len == in_cap) in = realloc(in, in_cap *= 2);
        ssize_t n = read(0, in + in_len, in_cap - in_len);
        if (n < 0) { perror("floor_batch: read"); return 2; }
        if (n == 0) break;
        in_len += (size_t)n;
    }
    out_cap = 1 << 16;
    out = malloc(out_cap);

    int status = 0;
    for (size_t at = 0; at < in_len;) {
        char *line = in + at;
        char *end = memchr(line, '\n', in_len - at);
        size_t len = end ? (size_t)(end - line) : in_len - at;
        at += len + 1;
        const unsigned char *record = NULL;
        int zip = 0;
        if (by_zip) {
            if (len == 5) {
                for (int k = 0; k < 5; ++k) zip = zip * 10 + (line[k] - '0');
                record = find_zip(zip);
            }
        } else if (len >= 2) {
            unsigned char key[CITY_KEY];
            int key_len = 2;
            key[0] = (unsigned char)line[0]; key[1] = (unsigned char)line[1];
            size_t from = len > 2 && (line[2] == ' ' || line[2] == ',') ? 3 : 2;
            for (size_t k = from; k < len && key_len < CITY_KEY; ++k) key[key_len++] = (unsigned char)line[k];
            record = find_city(key, key_len);
            if (record) zip = code_value(file + zip_record_offset(code_value(record + CITY_KEY)));
        }
        if (record) {
            put_row(zip, record);
        } else {
            fprintf(stderr, "floor_batch: %.*s: not found\n", (int)len, line);
            status = 1;
        }
    }
    flush_out();
    return status;
}
