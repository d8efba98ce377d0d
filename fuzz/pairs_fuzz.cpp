// Fuzz target for the batch of distances (geo_rows): any bytes as the lines
// of `keru distance -`, answered by the portable way and, where the
// processor has AVX2 or AVX-512, the wide ways, over a fixed table in which most ZIP
// codes have coordinates. Properties: all ways answer the same lines with
// the same bytes; every line answered is DDDDD DDDDD or DDDDD,DDDDD and a
// newline whose ZIP codes both have coordinates, and its row is the one
// angleBetween and printf make; a way stops only at a line that is not, or
// at the end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geo_file.h"
#include "geo_rows.h"
#include "scratch.h"

namespace {

using namespace keru::geo;
using havrel::fuzz::fail;

// ZIP codes divisible by 7 have no coordinates; the others a point spread
// over the earth by their digits, so that near and far pairs both occur.
struct Table {
    std::vector<std::uint16_t> index = std::vector<std::uint16_t>(PairTableZips + 1, 0);  // 2 bytes readable after
    std::vector<std::int32_t> entries = {0, 0, 0};  // entry 0 is not used
    std::vector<Vector> vectors = std::vector<Vector>(PairTableZips, Vector{0, 0, 0});
    Table() {
        for (std::uint32_t zip = 0; zip < PairTableZips && entries.size() / 3 <= PairTableMostEntries; ++zip) {
            if (zip % 7 == 0) continue;
            std::int32_t latitude = static_cast<std::int32_t>((zip * 7919u) % 180'000'001u) - 90'000'000;
            std::int32_t longitude = static_cast<std::int32_t>((zip * 104'729u) % 360'000'001u) - 180'000'000;
            if (zip % 3 == 0) latitude = 40'000'000 + static_cast<std::int32_t>(zip % 1000) * 100;  // near each other
            Vector at = unitVector(latitude, longitude);
            entries.insert(entries.end(), {at.x, at.y, at.z});
            index[zip] = static_cast<std::uint16_t>(entries.size() / 3 - 1);
            vectors[zip] = at;
        }
        entries.push_back(0);  // the 4 bytes after the last vector are readable
    }
    PairTable table() const { return {index.data(), entries.data()}; }
};

HAVREL_FUZZ_CHECKER bool usual(const char* line, const Table& t, std::uint32_t& a, std::uint32_t& b) {
    auto digits = [](const char* p, std::uint32_t& v) {
        v = 0;
        for (int k = 0; k < 5; ++k) {
            if (p[k] < '0' || p[k] > '9') return false;
            v = v * 10 + static_cast<std::uint32_t>(p[k] - '0');
        }
        return true;
    };
    return digits(line, a) && (line[5] == ' ' || line[5] == ',') && digits(line + 6, b) && line[11] == '\n' &&
           t.index[a] != 0 && t.index[b] != 0;
}

HAVREL_FUZZ_CHECKER void check(const Table& t, bool km, const std::string& input, std::size_t bytes,
                               PairRows (*way)(const PairTable&, bool, const char*, std::size_t, char*),
                               std::string& rows, std::size_t& lines) {
    std::vector<char> out(bytes / PairLineBytes * PairRowRoom + 8);
    PairRows done = way(t.table(), km, input.data(), bytes, out.data());
    if (done.lines > bytes / PairLineBytes || done.bytes > out.size()) fail("answered past the input or the room");
    std::string expected;
    for (std::size_t k = 0; k < done.lines; ++k) {
        std::uint32_t a, b;
        if (!usual(input.data() + k * PairLineBytes, t, a, b)) fail("answered a line of another shape", std::to_string(k));
        char row[64];
        std::uint64_t h = hundredths(angleBetween(t.vectors[a], t.vectors[b]), km);
        std::snprintf(row, sizeof row, "%05u,%05u,%llu.%02llu\n", a, b, static_cast<unsigned long long>(h / 100),
                      static_cast<unsigned long long>(h % 100));
        expected += row;
    }
    std::uint32_t a, b;
    if ((done.lines + 1) * PairLineBytes <= bytes && usual(input.data() + done.lines * PairLineBytes, t, a, b))
        fail("stopped before a usual line", std::to_string(done.lines));
    rows.assign(out.data(), done.bytes);
    if (rows != expected) fail("rows differ from one distance at a time");
    lines = done.lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Table t;
    if (size == 0) return 0;
    bool km = data[0] & 1;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t bytes = input.size();
    // Readable past the end, as the batch's buffer is, and holding a usual
    // line there, as the buffer may: a way that read past the end answers it.
    input += std::string("00001 00002\n00001 00002").substr(0, PairLineSlack);
    std::string portableRows, wideRows;
    std::size_t portableLines = 0, wideLines = 0;
    check(t, km, input, bytes, answerPairLinesPortable, portableRows, portableLines);
    if (wideAvailable()) {
        check(t, km, input, bytes, answerPairLinesWide, wideRows, wideLines);
        if (wideLines != portableLines || wideRows != portableRows) fail("the wide way differs");
    }
    if (widestAvailable()) {
        check(t, km, input, bytes, answerPairLinesWidest, wideRows, wideLines);
        if (wideLines != portableLines || wideRows != portableRows) fail("the widest way differs");
    }
    return 0;
}
