// Writes the seed inputs of every fuzz corpus into corpus/NAME under the
// directory given: valid files, the damaged files of the start-up check's
// table, and hostile city names (control bytes, NULs, line feeds, names
// that fill or overflow the field). Run it again after changing a seed;
// the fuzzers' own finds are kept beside the seeds.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geo_build.h"
#include "geo_file.h"
#include "seed_files.h"
#include "support/fixture.h"

namespace {

using havrel::fixture::City;
using havrel::fixture::ZipRange;
using havrel::fixture::dataFileBytes;

std::filesystem::path root;

// Opening the stream truncates, so a new run replaces each seed, and of two seeds with one name in
// the same corpus just the later would remain.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    std::filesystem::path dir = root / target;
    std::filesystem::create_directories(dir);
    std::ofstream((dir / ("seed-" + name)), std::ios::binary) << bytes;
}

// Low byte first: 300 becomes 2C 01 in hex. The count has to stay below 65536, as higher bits are
// dropped.
std::string le16(std::size_t n) { return {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF)}; }

using havrel::fuzz::damagedFiles;
using havrel::fuzz::seedFileIndex;
using havrel::fuzz::seedFiles;

std::vector<std::pair<std::string, std::string>> hostileFiles() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, bytes] : seedFiles())
        if (name.rfind("names-", 0) == 0) files.push_back({name.substr(6), bytes});
    return files;
}

// A form input: two seed files by number, then the script.
std::string formInput(const std::string& first, const std::string& second, const std::string& script) {
    // The braces build the string from single characters, so file number 0 stays in as a NUL byte:
    // valid and shorter give 00 01 ahead of the script.
    return std::string{static_cast<char>(seedFileIndex(first)), static_cast<char>(seedFileIndex(second))} + script;
}
// The same with the first file's bytes written out, as the fuzzer may make them.
std::string formInputWithBytes(const std::string& bytes, const std::string& second, const std::string& script) {
    // FF stands where the first file's number would be, which keeps the two forms apart while no
    // file has the number 255. The length tells where the bytes end and the second file's number
    // begins.
    return std::string{'\xFF'} + le16(bytes.size()) + bytes + static_cast<char>(seedFileIndex(second)) + script;
}

std::string mouse(int buttons, int column, int row) {
    return {'\x02', static_cast<char>(buttons), static_cast<char>(column), static_cast<char>(row)};
}
std::string click(int column, int row) { return mouse(1, column, row) + mouse(0, column, row); }
std::string extended(std::uint8_t scanCode) { return {'\x01', static_cast<char>(scanCode)}; }

void formSeeds() {
    const std::string F10 = extended(68), PgDn = extended(81), PgUp = extended(73), F1 = extended(59);
    struct Script {
        const char* name;
        std::string script;
    } scripts[] = {
        {"zip", "90210" + F10 + "00501"},
        {"city", "\tNEW\t\tNY\r" + PgDn + PgDn + PgUp},
        {"browse", "01001" + PgDn + PgDn + PgDn + PgDn + PgUp + extended(72) + extended(80)},
        {"help", F1 + "x" + F1 + click(25, 19)},
        {"mouse", click(40, 13) + "NEW" + click(40, 15) + "NY\r" + click(45, 17) + click(33, 17) + mouse(4, 10, 10) +
                      mouse(0, 10, 10)},
        {"swap-rename", "90210\x05" + F10 + "90210" + PgDn + "\x05" + "00501"},
        {"rewrite", "90210\x06" + F10 + "90210" + "\x06" + F10 + "01010"},
        {"cut", "01001\x03\x40\x00" + PgDn + F10 + "90211"},
        {"grow", std::string("90210\x04\x10") + std::string(16, '\x7E') + F10 + "90210" + PgDn},
        {"remove", "90210\x07" + F10 + "90210" + PgDn + "\tNY\r"},
        {"keys", std::string("\x10\x00\x10\xE0") + "\b\b12\t\t\t\x10\x7F" + extended(15) + extended(83) + "\x1B"},
        {"close", click(55, 17)},
    };
    for (const Script& s : scripts) seed("form", s.name, formInput("valid", "shorter", s.script));

    std::string lookups;
    // Counts down from 01110 to 01000, the twelve ZIP codes of the islands file; the leading 0
    // brings the four digits of 1000 + 10 * i up to five.
    for (int i = 11; i >= 0; --i) lookups += F10 + "0" + std::to_string(1000 + 10 * i);
    // The rebuilt list lacks the first two islands, so 01000 and 01010 are gone and the rest move
    // up two places: the city of 01110 is the twelfth in the first file and the tenth in the
    // second.
    seed("form", "rebuilt-shorter", formInput("islands", "islands-rebuilt", "01110\x05" + lookups + PgUp + PgUp));
    seed("form", "rebuilt-longer", formInput("islands-rebuilt", "islands", "01110\x05" + lookups + PgDn + PgDn));
    seed("form", "poke", formInput("islands", "valid", "01110\x08\x30\x00\x7F" + lookups + "\x08\x40\x00\x0A" + lookups));
    seed("form", "bytes", formInputWithBytes(seedFiles()[0].second, "shorter", "90210\x05" + F10 + "90210"));
    for (const auto& [name, bytes] : hostileFiles()) {
        // Starts at 90210 because each of these files gives that ZIP code to the city whose name
        // or state is hostile.
        std::string script = "90210" + PgDn + PgUp + F10 + "\tNY\r" + "00501" + PgDn;
        seed("form", "names-" + name, formInput("names-" + name, "valid", script));
    }
}

// Rows go in without quoting or escaping, so a row can hold broken quotes or line breaks of its
// own.
std::string csvOf(const std::vector<std::string>& rows) {
    std::string out = "zip,city,state\n";
    for (const std::string& row : rows) out += row + "\n";
    return out;
}

void csvSeeds() {
    seed("csv", "plain", csvOf({"00501,Holtsville,NY", "01001,Agawam,MA", "01002,Agawam,MA", "90210,Beverly Hills,CA"}));
    // Doubled quotes inside a quoted field stand for one, and the comma there belongs to the name;
    // the second row is one record over two lines.
    seed("csv", "quoted", csvOf({"\"00501\",\"Holts, \"\"ville\"\"\",NY", "01001,\"Two\nLines\",MA"}));
    seed("csv", "crlf-bom", "\xEF\xBB\xBFzip,city,state\r\n00501,Holtsville,NY\r\n\r\n01001,Agawam,MA\r\n");
    seed("csv", "long-names",
         csvOf({"00501,North Saint Springs Mountain Fort Heights,NY", "00502,Port Saint Lucie Junction Village,FL",
                "00503,Mount Pleasant Township Center,PA"}));
    // The length 12 keeps the NUL and what follows it; without it the first row would end after
    // the A, at 7 bytes.
    seed("csv", "controls", csvOf({std::string("00501,A\0B,NY", 12), "00502,\x1B]2;X\x07,NY", "00503,\"A\n\n\n\",NY"}));
    seed("csv", "utf8", csvOf({"00501,Caf\xC3\xA9,NY", "00502,Espa\xC3\xB1ola,NM", "00503,Euro\xE2\x82\xAC,NY",
                               "00504,Caf\xE9,NY"}));
    seed("csv", "overlong-field", csvOf({"00501," + std::string(1200, 'A') + ",NY"}));
    seed("csv", "overlong-words", csvOf({"00501," + [] {
                                             std::string s;
                                             for (int i = 0; i < 100; ++i) s += "SAINT ";
                                             return s;
                                         }() + ",NY"}));
    // One fault to a row. The unclosed quote has to stay last, since it would take in any row put
    // after it.
    seed("csv", "faults", csvOf({"9021,Town,CA", "90210,,CA", "90210,Town,C1", "90210,Tow\"n,CA", "90211,\"Town,CA"}));
    seed("csv", "repeats", csvOf({"90210,Town,CA", "90210,Town,CA", "90210,Other,CA", "00001,a,ny"}));
}

void keruSeeds() {
    for (const auto& [name, bytes] : damagedFiles()) seed("keru", name, bytes);
    for (const auto& [name, bytes] : hostileFiles()) seed("keru", "names-" + name, bytes);
    seed("keru", "consistent", dataFileBytes({{1, 5, 1}, {10, 10, 2}, {20, 30, 1}}, {{"AA", "ONE", 1}, {"BB", "TWO", 2}}));
    seed("keru", "consistent-trailing",
         dataFileBytes({{1, 5, 1}, {10, 10, 2}, {20, 30, 1}}, {{"AA", "ONE", 1}, {"BB", "TWO", 2}}) + "trailing");
    seed("keru", "adjacent-ranges", dataFileBytes({{1, 5, 1}, {6, 9, 1}}, {{"AA", "ONE", 1}}));
    seed("keru", "orphan-city", dataFileBytes({{1, 5, 1}}, {{"AA", "ONE", 1}, {"BB", "TWO", 1}}));
    seed("keru", "small-letters", dataFileBytes({{1, 5, 1}}, {{"aa", "one", 1}}));
}

void dataFileSeeds() {
    // Each query is exactly 12 bytes, so the file's bytes start at the same offset in every input;
    // a new query must keep that length.
    const std::string queries[] = {"00501NYNEW Y", "90210MAAGAW1", "99999ZZZZZZZ", std::string(12, '\0')};
    for (const auto& [name, bytes] : damagedFiles()) seed("data_file", name, queries[0] + bytes);
    int q = 0;
    // q is raised before use, so the six files take queries 1, 2, 3, 0, 1 and 2.
    for (const auto& [name, bytes] : hostileFiles()) seed("data_file", "names-" + name, queries[++q % 4] + bytes);
}

void keySeeds() {
    // FF K M: named key K (its place in NamedKey) with modifiers M.
    auto named = [](int key, int modifiers) {
        return std::string{'\xFF', static_cast<char>(key), static_cast<char>(modifiers)};
    };
    // FE E then the report's bytes after ESC [ M (X10) or ESC [ < (SGR).
    auto x10 = [](int button, int column, int row) {
        // X10 adds 32 to each value and counts cells from 1, hence 33 for a column counted from 0:
        // button 0 at column 40, row 12 gives 20 49 2D in hex. Column 222 is the last to fit a
        // byte; the 223 used below makes 256, which wraps to 0.
        return std::string{'\xFE', '\x00', static_cast<char>(32 + button), static_cast<char>(33 + column),
                           static_cast<char>(33 + row)};
    };
    auto sgr = [](const std::string& report) { return std::string("\xFE\x01", 2) + report; };
    // The literal is split after 01 because a hex escape takes in every hex digit that follows,
    // here the whole of 90210.
    seed("key", "ascii", "\x01" "90210\tNEW YORK\r\x7F\n");
    seed("key", "utf8", "\x01" "Caf\xC3\xA9 Espa\xC3\xB1ola \xE2\x82\xAC \xF0\x9F\x98\x80");
    // In turn: a C3 without its second byte, the whole character E9 80 80, a surrogate, a code
    // point past 10FFFF, and a slash coded too long in two and then in three bytes.
    seed("key", "utf8-broken", "\x01" "\xC3\xE9\x80\x80\xED\xA0\x80\xF4\x90\x80\x80\xC0\xAF\xE0\x80\xAFok");
    seed("key", "c-locale", std::string("\x00", 1) + "abc\xC3\xA9\x80");
    seed("key", "named-keys", "\x01" + named(0, 0) + named(9, 1) + named(12, 4) + named(16, 2) + named(22, 0) +
                                  named(23, 0) + named(24, 0) + named(24, 1) + named(25, 0) + named(21, 7) + "x");
    seed("key", "escape-sequences",
         "\x01\x1B\xFC" "a\x1B[A\x1B[1;5C\x1B[3~\x1B[15;2~\x1BOP\x1BOj\x1B[[B\x1B[Z\x1B" "x\x1B\xC3\xA9\x1B[?1049h"
         "\x1B[<0;1;1M\x1BO\x1B[" "\xFC" "b");
    seed("key", "escape-too-long", "\x01\x1B[" + std::string(40, '1') + "~z");
    // Button 3 is the release in X10, while SGR marks a release with a small m. 35 is motion with
    // no button held and 64 the wheel; 1;;2 leaves the column empty.
    seed("key", "mouse", "\x03" + x10(0, 40, 12) + x10(3, 40, 12) + "\xFD\xFD" + sgr("0;41;13M") + sgr("0;41;13m") +
                             "\xFD" + sgr("2;80;25M") + sgr("35;10;10M") + sgr("64;1;1M") + sgr("99999999;1;1M") +
                             sgr("1;;2M") + x10(2, 223, 223) + "\xFD\xFD");
}


// keru.geo files: small valid ones (counties and none, points sharing a
// cell, across longitude 180, at a pole, a record without coordinates),
// so that the fuzzer starts past the header, and a few damaged ones.
void geoSeeds() {
    using keru::geo::GeoRow;
    // Coordinates are millionths of a degree, latitude first: 40'813'000 is 40.813 north. The
    // damaged files below count on this list's five records, their ascending order and its four
    // county names.
    const std::vector<GeoRow> small = {{501, "Suffolk", true, 40'813'000, -73'046'000},
                                       {1001, "Hampden", true, 42'062'000, -72'626'000},
                                       {1002, "Hampshire", true, 42'365'000, -72'505'000},
                                       {1003, "Hampshire", false, 0, 0},
                                       {90210, "Los Angeles", true, 34'090'000, -118'406'000}};
    const std::string valid = keru::geo::geoFileBytes(small);
    seed("geo", "small", valid);
    seed("geo", "one-cell", keru::geo::geoFileBytes({{1001, "", true, 42'062'000, -72'626'000},
                                                     {1002, "", true, 42'100'000, -72'700'000},
                                                     {1003, "", true, 42'062'000, -72'626'000}}));
    // 179.9 west and 179.9 east are just 0.2 degrees of longitude apart across the 180 line.
    seed("geo", "antimeridian", keru::geo::geoFileBytes({{99501, "Anchorage", true, 61'200'000, -149'900'000},
                                                         {99546, "Aleutians West", true, 52'000'000, -179'900'000},
                                                         {99547, "Aleutians West", true, 52'000'000, 179'900'000},
                                                         {99999, "", true, 90'000'000, 180'000'000}}));
    seed("geo", "no-coordinates", keru::geo::geoFileBytes({{0, "A", false, 0, 0}, {99999, "", false, 0, 0}}));
    // The record count one less, the length one short, a ZIP code out of
    // order, a point listed twice, a county number past the names.
    std::string fewer = valid;
    // Byte 12 holds the record count, 5 for the list above, so this value has to follow when a row
    // is added or dropped there.
    fewer[12] = 4;
    seed("geo", "count-short", fewer);
    seed("geo", "cut-short", valid.substr(0, valid.size() - 1));
    std::string disorder = valid;
    // Raising the first byte of the second record lifts its ZIP code, 1001, above the 1002 that
    // comes next.
    disorder[keru::geo::HeaderBytes + keru::geo::RecordBytes] = static_cast<char>(0xFF);
    seed("geo", "out-of-order", disorder);
    std::string twice = valid;
    // The points are 4-byte entries at the end of the file; copying the last but one over the last
    // repeats a point and leaves the length unchanged.
    twice.replace(twice.size() - 4, 4, twice.substr(twice.size() - 8, 4));
    seed("geo", "point-twice", twice);
    std::string county = valid;
    // Byte 24 of the first record is its county number, and 9 is more than the list has names.
    county[keru::geo::HeaderBytes + 24] = 9;
    seed("geo", "county-past", county);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    root = argv[1];
    dataFileSeeds();
    formSeeds();
    keruSeeds();
    csvSeeds();
    keySeeds();
    geoSeeds();
    return 0;
}
