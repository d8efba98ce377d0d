/* The little of keru.dat that the floors need: the number code and the
 * offsets of the two tables. A floor is the least work that gives the same
 * answer, so it trusts the file (keru check has passed on it) and knows no
 * more of the format than its search touches. */
#ifndef FLOORS_KERU_FILE_H
#define FLOORS_KERU_FILE_H

enum { ZIP_RECORD = 9, CITY_RECORD = 23, CITY_KEY = 20, NAME_BYTES = 18 };

static inline int code_value(const unsigned char *b) {
    return ((b[0] - 126) * 47 + (b[1] - 126)) * 47 + (b[2] - 126);
}
static inline long zip_record_offset(long i) { return (long)ZIP_RECORD * i; }
static inline long city_record_offset(long zip_count, long j) {
    return (long)ZIP_RECORD * (zip_count + 1) + (long)CITY_RECORD * j;
}

#endif
