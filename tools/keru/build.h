// Turning a checked ZIP list into the two tables of a data file, and writing
// the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zip_list.h"

namespace keru {

struct ZipRange {
    std::int32_t start;
    std::int32_t end;   // inclusive
    std::int32_t city;  // city record number, from 1
};

struct City {
    std::string state;      // two letters
    std::string name;       // at most 18 bytes, not padded
    std::int32_t zipIndex;  // number of the range that holds the city's lowest ZIP code, from 1
};

// A name that did not fit and what it became.
struct ShortenedName {
    std::string state;
    std::string original;
    std::string stored;
    bool merged;  // the record also holds another name of the list
};

struct Tables {
    std::vector<ZipRange> ranges;  // in ascending order, not overlapping
    std::vector<City> cities;      // in data file order
    std::vector<ShortenedName> shortened;  // by state, then original name
};

// Takes the bytes of a file a block at a time, in order; false stops them.
using BlockWriter = std::function<bool(std::string_view block)>;

// The exact bytes of the data file of a list: one city record per state and
// stored name, ordered as the lookups search them; one range per run of
// consecutive ZIP codes of the same city record; the unused bytes of both
// count slots are spaces. With shortened, also the names that did not fit.
// Rows must be in ascending ZIP order without repeats, as readZipList gives.
// They go to write in blocks of at most 64 KiB, so that a file is written
// without all of it in memory, or come back whole.
void putDataFile(const ZipList& list, std::vector<ShortenedName>* shortened, const BlockWriter& write);
std::string dataFileImage(const ZipList& list, std::vector<ShortenedName>* shortened);

// The tables of the data file of a list, as dataFileImage makes it.
Tables makeTables(const std::vector<ZipRow>& rows);
// The tables held in the bytes of a data file that dataFileImage made.
Tables tablesOfImage(std::string_view image, std::vector<ShortenedName> shortened);

// The exact bytes of the data file of tables.
std::string dataFileBytes(const Tables& tables);

// Keeps memory that a build frees for the tables it makes next, rather than
// giving it back and having fresh pages cleared for them: on the bundled
// list, a tenth of the pages a build touched.
void reuseFreedMemory();

// Whether both paths name one file (by device and inode, links followed).
bool isSameFile(const std::string& a, const std::string& b);

// The file that writing path replaces: path itself when it is a regular file
// or nothing yet, the regular file it leads to when it is a symbolic link (so
// that the link stays). Anything else is refused, with "cannot write PATH:
// why" in problem: a FIFO, a device, a directory or a socket, which a rename
// would replace by a plain file, and a link to one of those or to nothing.
bool outputTarget(const std::string& path, std::string& target, std::string& problem);

// Whether two files outputTarget gave are one name in one directory, so that
// renaming over one renames over the other (a hard link is two names).
bool isSameTarget(const std::string& a, const std::string& b);

// A file written in full to a temporary file beside the one it replaces, not
// yet renamed over it; its temporary file is locked and removed by a signal.
struct PendingFile {
    std::string path;       // as named, for messages
    std::string target;     // what it replaces, as outputTarget gives it
    std::string temporary;
    int fd = -1;            // open, holding the lock, until renamed or discarded
};

// Writes what make gives to a temporary file beside path's target, first
// removing a leftover of an earlier build of it that died; false, with
// nothing left behind and the reason in problem, when it cannot.
bool prepareFile(const std::string& path, const std::function<void(const BlockWriter& write)>& make,
                 PendingFile& pending, std::string& problem);
// Renames the temporary file over the target; on failure removes it and says why.
bool commitFile(PendingFile& pending, std::string& problem);
// Removes the temporary file of a file that is not to be written after all.
void discardFile(PendingFile& pending);

// Writes bytes to a temporary file beside path and renames it into place, so
// that path holds either its old contents or all of the new ones. A
// leftover temporary file of an earlier build of path that died is removed
// first, and a signal that stops this one removes its own. On failure says
// why in problem.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& problem);
// The same with the bytes that make gives to the writer it is handed.
bool writeFileAtomically(const std::string& path, const std::function<void(const BlockWriter& write)>& make,
                         std::string& problem);

}  // namespace keru
