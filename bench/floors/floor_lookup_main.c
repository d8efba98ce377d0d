/* floor_lookup FILE ZIP...: the lookup floor as a program, one lookup per
 * ZIP code, printing ZIP,CITY,STATE; for counting its system calls. */
#include <stdio.h>
#include <stdlib.h>

#include "floor_lookup.h"

int main(int argc, char **argv) {
    if (argc < 3) { fprintf(stderr, "usage: floor_lookup FILE ZIP...\n"); return 2; }
    int zip_count = floor_read_zip_count(argv[1]);
    if (zip_count < 0) { perror(argv[1]); return 2; }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        char record[23];
        int zip = atoi(argv[i]);
        if (floor_lookup_zip(argv[1], zip_count, zip, record) == 1) {
            int n = 18;
            while (n > 0 && record[2 + n - 1] == ' ') --n;
            printf("%05d,%.*s,%.2s\n", zip, n, record + 2, record);
        } else {
            fprintf(stderr, "floor_lookup: %05d: not found\n", zip);
            status = 1;
        }
    }
    return status;
}
