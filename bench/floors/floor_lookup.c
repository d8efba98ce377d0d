/* The floor of one lookup in the form: open the file, one pread of a zip
 * range record per probe of the binary search, one pread of the city record,
 * close. The record counts are known beforehand, as the form reads them once
 * when it finds the file. */
#define _GNU_SOURCE
#include "floor_lookup.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "keru_file.h"

int floor_read_zip_count(const char *path) {
    unsigned char code[3];
    int fd = open(path, O_RDONLY);
    if (fd < 0) return -1;
    ssize_t n = pread(fd, code, 3, 0);
    close(fd);
    return n == 3 ? code_value(code) : -1;
}

int floor_lookup_zip(const char *path, int zip_count, int zip, char record[23]) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return -1;
    int found = 0;
    long lo = 1, hi = zip_count, hit = 0;
    unsigned char range[ZIP_RECORD], best[ZIP_RECORD];
    while (lo <= hi) {
        long mid = lo + (hi - lo) / 2;
        if (pread(fd, range, ZIP_RECORD, zip_record_offset(mid)) != ZIP_RECORD) { close(fd); return -1; }
        if (code_value(range) <= zip) { hit = mid; memcpy(best, range, ZIP_RECORD); lo = mid + 1; } else hi = mid - 1;
    }
    if (hit != 0 && code_value(best + 3) >= zip) {
        long j = code_value(best + 6);
        found = pread(fd, record, CITY_RECORD, city_record_offset(zip_count, j)) == CITY_RECORD ? 1 : -1;
    }
    close(fd);
    return found;
}
