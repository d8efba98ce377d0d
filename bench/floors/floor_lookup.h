#ifndef FLOORS_FLOOR_LOOKUP_H
#define FLOORS_FLOOR_LOOKUP_H
#ifdef __cplusplus
extern "C" {
#endif
/* The number of zip range records of the file at path, or -1. */
int floor_read_zip_count(const char *path);
/* 1 and the 23 bytes of the city record of zip, 0 if no range holds it, -1 on
 * a failed open or read. */
int floor_lookup_zip(const char *path, int zip_count, int zip, char record[23]);
#ifdef __cplusplus
}
#endif
#endif
