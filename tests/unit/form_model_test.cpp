// The form against a plain model of itself, on long random runs of keys and
// clicks: the model is written step by step from the rules of the editors,
// both lookups, browsing, the buttons and form clearing, with no search
// shortcut and no shared code, and after every key or click the two must
// agree on all 2000 cells (characters and colours), the cursor, the lengths,
// the texts, the focus and the browse position. A divergence names the step
// and the input that made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "support/fixture.h"
#include "support/form_harness.h"
#include "support/form_on_file.h"

namespace havrel {
namespace {

// Keys, scan codes and clicks enter Model through key, extended, leftClick and middleClick, which
// hand them to the field editors or the browse steps. Those run the lookups and draw through put
// into the model's own screen array, sharing one cursor, one colour and one browse position.
// Drawing moves the cursor, so the four entry points end by putting it back behind the focused
// text. makeData builds one sorted set of cities and ranges for both sides. The test opens the
// form on it, copies the opening screen into the model, then gives each random input to both and
// compares them.
constexpr int Backspace = 8, Enter = 13, Tab = 9;
constexpr int ZipRowModel = 12, CityRowModel = 14, StateRowModel = 16, FirstColumn = 37;

// compareNoCase written out again: a-z folded, bytes unsigned, a zero byte
// of the first string ending the comparison.
int compareFolded(const char* a, const char* b, int count) {
    for (int k = 0; k < count; ++k) {
        int x = static_cast<unsigned char>(a[k]);
        int y = static_cast<unsigned char>(b[k]);
        // Reached only when the strings agree so far. If b ends here too the result is 0,
        // otherwise negative, so the shorter string sorts first. A key that is not terminated is
        // bounded by count instead: "NYALB" against "NYALBANY" with count 5 gives 0, which is how
        // a prefix matches.
        if (x == 0) return -y;
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return x - y;
    }
    return 0;
}

struct Range {
    int start, end, city;
};

struct Model {
    // The data: records numbered from 1, slot 0 unused.
    std::vector<std::string> records;  // state and name, 20 characters
    // Indexed by city number, with a value that indexes ranges; slot 0 is unused in both, so 0 can
    // mean "no range yet" while the data is built.
    std::vector<int> zipIndex;         // each city's first range
    std::vector<Range> ranges;
    int cityCount = 0;
    int zipCount = 0;

    // The form.
    char zip[6]{}, city[19]{}, st[3]{};
    // focus is 0 for ZIP, 1 for city and 2 for state. position is a record number, 0 until a
    // lookup or a browse step sets it, and it outlives clearing. The lengths alone say how much of
    // each buffer counts; shortening a field leaves old characters behind.
    int zipLength = 0, cityLength = 0, stateLength = 0, focus = 0, position = 0;
    std::array<std::uint8_t, 4000> screen{};
    int column = FirstColumn, row = ZipRowModel, attribute = 0x0E;
    int cityHits = 0, zipHits = 0;

    // A cell is two bytes, character then colour, and columns and rows count from 1: column 37 of
    // row 12 starts at (11 * 80 + 36) * 2 = 1832. With keepColour the cell's earlier colour stays,
    // so blanking a field does not recolour it. There is no check against the screen's edge.
    void put(std::uint8_t ch, bool keepColour) {
        int at = ((row - 1) * 80 + column - 1) * 2;
        screen[at] = ch;
        if (!keepColour) screen[at + 1] = static_cast<std::uint8_t>(attribute);
        ++column;
    }
    void at(int c, int r) {
        column = c;
        row = r;
    }
    void blank(int count, int r) {
        at(FirstColumn, r);
        for (int i = 0; i < count; ++i) put(' ', true);
    }
    void write(const char* text, int count, int c, int r) {
        at(c, r);
        for (int i = 0; i < count; ++i) put(static_cast<std::uint8_t>(text[i]), false);
    }
    // Both labels are drawn in the active colour first, then the masked ones again in 0x78: bit 2
    // is Previous, bit 1 is Next, so 3 dims both and 0 neither. The cursor is saved and restored,
    // which lets callers redraw the buttons in the middle of other drawing, and the colour always
    // ends at 0x0E.
    void buttons(int mask) {
        int c = column, r = row;
        attribute = 0x70;
        write("< Previous", 10, 30, 18);
        write("Next >", 6, 44, 18);
        attribute = 0x78;
        if (mask & 2) write("< Previous", 10, 30, 18);
        if (mask & 1) write("Next >", 6, 44, 18);
        attribute = 0x0E;
        at(c, r);
    }
    // The message, and the rest of the field's text cells blanked so that a
    // longer typed name does not show through after it.
    void notFound() {
        attribute = 0x0C;
        write("MATCH NOT FOUND", 15, FirstColumn, CityRowModel);
        attribute = 0x0E;
        for (int i = 15; i < 18; ++i) put(' ', true);
    }
    // Reads 18 characters whatever the name's length, so the buffer must hold that many. Inner
    // spaces count: "NEW YORK" padded to 18 gives 8.
    static int trimmed(const char* name) {
        int k = 18;
        while (k > 0 && name[k - 1] == ' ') --k;
        return k;
    }
    void cursorToFocus() {
        int length = focus == 0 ? zipLength : focus == 1 ? cityLength : stateLength;
        // The fields stand two rows apart, so focus 0, 1 and 2 give rows 12, 14 and 16. With five
        // digits typed the ZIP cursor stands at column 42, one past the text.
        at(FirstColumn + length, ZipRowModel + 2 * focus);
    }
    void showZipOf(int city) {
        char digits[8];
        // A city owns several ranges, but only the start of its first is shown, padded with zeros:
        // 100 becomes "00100".
        std::snprintf(digits, sizeof digits, "%05d", ranges[zipIndex[city]].start);
        write(digits, 5, FirstColumn, ZipRowModel);
        std::memcpy(zip, digits, 5);
        zipLength = 5;
    }

    // Every range is tried; the data has no overlaps, so one matches or none.
    void lookUpZip() {
        int n = std::atoi(std::string(zip, 5).c_str());
        int found = 0;
        for (int i = 1; i <= zipCount; ++i)
            if (n >= ranges[i].start && n <= ranges[i].end) found = i;
        // A miss leaves position alone and keeps the five digits, so browsing afterwards steps
        // from the record that was current before.
        if (found == 0) {
            notFound();
            return;
        }
        ++zipHits;
        position = ranges[found].city;
        const std::string& r = records[position];
        cityLength = trimmed(r.data() + 2);
        std::memcpy(city, r.data() + 2, cityLength);
        // Only the trimmed name is written. The cells after it are already blank because editZip,
        // the caller, clears the row first.
        write(city, cityLength, FirstColumn, CityRowModel);
        write(r.data(), 2, FirstColumn, StateRowModel);
        stateLength = 2;
        std::memcpy(st, r.data(), 2);
        buttons(0);
    }

    // The halving search step by step, the probe kept in the browse
    // position, a slot past the last record reading nothing new.
    void lookUpCity() {
        char key[20];
        int keyLength = stateLength + cityLength;
        // The key is copied out before the search because each match overwrites city while later
        // probes still need the typed prefix.
        key[0] = st[0];
        key[1] = st[1];
        for (int i = 0; i < cityLength; ++i) key[2 + i] = city[i];
        // With 12 records the steps are 7, 4, 2 and 1, so there are four probes. A key after the
        // last record probes 7, 10, 12 and 13, which is why a slot past the end must be allowed
        // for.
        int step = cityCount / 2 + 1;
        position = step;
        bool lastPass = false, found = false;
        int match = 0;
        char record[21]{};
        while (!lastPass) {
            if (step == 1) lastPass = true;
            int previous = position;
            if (position <= cityCount) std::memcpy(record, records[position].data(), 20);
            int order = compareFolded(key, record, keyLength);
            if (order == 0) {
                found = true;
                at(FirstColumn, CityRowModel);
                // Nineteen cells are written, one more than the name: record[20] is the zero byte
                // left by the initialiser. It lands in column 55 and in city[18], and blanking 18
                // cells does not remove it from the screen.
                for (int p = 2; p <= 20; ++p) {
                    put(static_cast<std::uint8_t>(record[p]), false);
                    city[p - 2] = record[p];
                }
                cityLength = trimmed(city);
                match = position;
            }
            // A match moves down like a key that is too small, so the search goes on to look for
            // an earlier match. "NYALB" probes 7, then 4 (ALBANY, a match), then 2 and 3, which do
            // not match; match stays 4 while position has moved to 3.
            position = order > 0 ? previous + step / 2 : previous - step / 2;
            step -= step / 2;
        }
        // After a miss position stays at the last probe, and the form is expected to hold the same
        // number. The typed name is dropped but the state is kept.
        if (!found) {
            notFound();
            cityLength = 0;
            at(FirstColumn, CityRowModel);
            return;
        }
        ++cityHits;
        buttons(0);
        showZipOf(match);
        at(FirstColumn + cityLength, CityRowModel);
        focus = 1;
        position = match;
    }

    void showRecord() {
        const std::string& r = records[position];
        std::memcpy(st, r.data(), 2);
        std::memcpy(city, r.data() + 2, 18);
        // All 18 characters are written, padding included, so the end of a longer name from the
        // previous record is overwritten.
        write(city, 18, FirstColumn, CityRowModel);
        write(st, 2, FirstColumn, StateRowModel);
        cityLength = trimmed(city);
        stateLength = 2;
        showZipOf(position);
        cursorToFocus();
        buttons(0);
    }
    void previous() {
        // Browsing needs a complete ZIP. Editing the city or state empties it, so a position left
        // by a failed city search is not stepped from directly.
        if (zipLength != 5) return buttons(3);
        if (--position > 0) return showRecord();
        // The step is undone at the first record, so repeated presses cannot drift below it; only
        // the Previous label is dimmed.
        ++position;
        buttons(2);
    }
    void next() {
        if (zipLength != 5) return buttons(3);
        if (++position <= cityCount) return showRecord();
        --position;
        buttons(1);
    }
    void clear() {
        buttons(3);
        blank(18, CityRowModel);
        blank(2, StateRowModel);
        blank(5, ZipRowModel);
        // Only lengths and focus are reset. position keeps its value, and the test compares it
        // after clearing too.
        zipLength = cityLength = stateLength = 0;
        focus = 0;
        at(FirstColumn, ZipRowModel);
    }

    void editZip(int key) {
        blank(5, ZipRowModel);
        blank(18, CityRowModel);
        blank(2, StateRowModel);
        cityLength = stateLength = 0;
        // Backspace on a full ZIP leaves four digits and dims the browse buttons, since there is
        // no longer a complete code to browse from.
        if (key == Backspace && zipLength > 0) {
            --zipLength;
            buttons(3);
        }
        if (key >= '0' && key <= '9') {
            // A sixth digit starts a new code: "00100" followed by 2 leaves "2".
            if (zipLength == 5) {
                zipLength = 0;
                buttons(3);
            }
            zip[zipLength++] = static_cast<char>(key);
        }
        write(zip, zipLength, FirstColumn, ZipRowModel);
        // This depends on the length and not on the key, so ENTER or "-" on a full ZIP runs the
        // lookup again and redraws the rows blanked above.
        if (zipLength == 5) lookUpZip();
    }
    void editCity(int key) {
        blank(5, ZipRowModel);
        blank(18, CityRowModel);
        zipLength = 0;
        buttons(3);
        if (key == Backspace && cityLength > 0) --cityLength;
        if (((key >= 'A' && key <= 'Z') || key == ' ') && cityLength < 18) city[cityLength++] = static_cast<char>(key);
        write(city, cityLength, FirstColumn, CityRowModel);
        // The 18th character acts like ENTER. With a complete state and a non-empty name the
        // search runs; otherwise focus moves to the state, and key passes the same key on to
        // editState.
        if (cityLength == 18 || key == Enter) {
            if (stateLength == 2 && cityLength > 0) {
                lookUpCity();
            } else {
                focus = 2;
                at(FirstColumn + stateLength, StateRowModel);
            }
        }
    }
    void editState(int key) {
        blank(5, ZipRowModel);
        blank(2, StateRowModel);
        zipLength = 0;
        buttons(3);
        if (key == Backspace && stateLength > 0) --stateLength;
        // Backspace is handled first, so it turns "NY" into "N" instead of emptying the field.
        // With two letters still present, any key but ENTER clears them, and a letter then begins
        // a new state.
        if (stateLength == 2 && key != Enter) stateLength = 0;
        if (key >= 'A' && key <= 'Z' && stateLength < 2) st[stateLength++] = static_cast<char>(key);
        write(st, stateLength, FirstColumn, StateRowModel);
        // ENTER on a complete state also arrives here, which sends focus back to the city without
        // changing the state.
        if (stateLength == 2) {
            focus = 1;
            at(FirstColumn + cityLength, CityRowModel);
        }
    }

    void key(int code) {
        if (code >= 'a' && code <= 'z') code -= 32;
        if (code == Tab) {
            if (++focus > 2) focus = 0;
        } else {
            // These tests run in sequence, not as alternatives, because an editor can change
            // focus. ENTER in the city with an incomplete state reaches editState in the same
            // call, and an 18th letter that completes the name is also taken as a state letter.
            // editState can return focus to the city, but the city test has passed by then, so the
            // key is not handled twice there.
            if (focus == 0) editZip(code);
            if (focus == 1) editCity(code);
            if (focus == 2) editState(code);
        }
        cursorToFocus();
    }
    // Codes in none of the three tests, such as 71 and 59, change nothing.
    void extended(int scanCode) {
        if (scanCode == 73 || scanCode == 72 || scanCode == 75) previous();
        if (scanCode == 81 || scanCode == 80 || scanCode == 77) next();
        if (scanCode == 68) clear();
        cursorToFocus();
    }
    // A left click at a 0-based cell: a field takes the focus, a browse
    // button steps.
    void leftClick(int mouseColumn, int mouseRow) {
        // Mouse cells count from 0, so row 11 is screen row 12. Each field accepts one cell beyond
        // its text, where the cursor stands when it is full: columns 36 to 41 for five digits. The
        // buttons accept one cell on either side of their labels.
        if (mouseRow == 11 && mouseColumn >= 36 && mouseColumn <= 41) focus = 0;
        if (mouseRow == 13 && mouseColumn >= 36 && mouseColumn <= 54) focus = 1;
        if (mouseRow == 15 && mouseColumn >= 36 && mouseColumn <= 38) focus = 2;
        if (mouseRow == 17 && mouseColumn >= 28 && mouseColumn <= 39) previous();
        if (mouseRow == 17 && mouseColumn >= 42 && mouseColumn <= 49) next();
        cursorToFocus();
    }
    void middleClick() {
        clear();
        cursorToFocus();
    }
};

// Cities whose names begin like one another, one of 18 letters and one of 17
// that begins it, in three states; each city owns two ranges spread over the
// ZIP codes in random order.
struct Data {
    std::vector<fixture::ZipRange> ranges;
    std::vector<fixture::City> cities;
    Model model;
};

Data makeData(std::mt19937& random) {
    std::vector<std::pair<std::string, std::string>> named = {
        {"CA", "ALBANY"},         {"ME", "BANGOR"},   {"NY", "ALBANY"},   {"NY", "ALBANY PARK"},
        {"NY", "ALBERT"},         {"NY", "NEW YORK"}, {"NY", "NEW YORK MILLS"}, {"NY", "NEWARK"},
        {"NY", "ABCDEFGHIJKLMNOPQR"}, {"TX", "ABCDEFGHIJKLMNOPQ"}, {"TX", "ZED"}, {"TX", "A"},
    };
    auto record = [](const std::pair<std::string, std::string>& c) {
        std::string r = c.first + c.second;
        r.resize(20, ' ');
        return r;
    };
    // The halving search needs the records in the order of its own comparison, state first.
    // Padding to 20 characters puts "ALBANY" before "ALBANY PARK", since a space sorts below the
    // letters.
    std::sort(named.begin(), named.end(),
              [&](const auto& a, const auto& b) { return compareFolded(record(a).c_str(), record(b).c_str(), 20) < 0; });
    Data d;
    Model& m = d.model;
    m.cityCount = static_cast<int>(named.size());
    m.records.push_back("");
    for (const auto& c : named) m.records.push_back(record(c));
    m.zipIndex.assign(m.cityCount + 1, 0);
    m.ranges.push_back({0, 0, 0});
    std::vector<int> owners;
    // The remainder runs through the city numbers twice, so each city gets exactly two entries
    // before the shuffle.
    for (int r = 0; r < 2 * m.cityCount; ++r) owners.push_back(1 + r % m.cityCount);
    std::shuffle(owners.begin(), owners.end(), random);
    int zip = 100;
    for (int city : owners) {
        int length = 1 + static_cast<int>(random() % 5);
        m.ranges.push_back({zip, zip + length, city});
        // Ranges are made in rising ZIP order, so the first one seen for a city is also its
        // lowest.
        if (m.zipIndex[city] == 0) m.zipIndex[city] = static_cast<int>(m.ranges.size()) - 1;
        // Range ends are inclusive, so the 3 leaves at least two unused codes between neighbours,
        // and no ranges overlap. A range advances zip by at most 5 + 3 + 499 = 507, so 24 ranges
        // starting at 100 stay well within five digits.
        zip += length + 3 + static_cast<int>(random() % 500);
    }
    m.zipCount = static_cast<int>(m.ranges.size()) - 1;
    for (int i = 1; i <= m.zipCount; ++i) d.ranges.push_back({m.ranges[i].start, m.ranges[i].end, m.ranges[i].city});
    for (int c = 1; c <= m.cityCount; ++c) d.cities.push_back({named[c - 1].first, named[c - 1].second, m.zipIndex[c]});
    return d;
}

// Keys as a message can show them.
std::string shown(const std::string& keys) {
    std::string text;
    for (char k : keys) text += k == '\t' ? "\\t" : k == '\r' ? "\\r" : k == '\b' ? "\\b" : std::string(1, k);
    return text;
}

class FormModel : public harness::FormOnFile {};

TEST_F(FormModel, AgreesOnEveryCellAfterEveryKeyAndClick) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        // One generator serves both the data and the steps, so an extra draw in makeData shifts
        // every later input of that seed.
        std::mt19937 random(seed);
        Data d = makeData(random);
        Model& m = d.model;
        openForm(d.ranges, d.cities, true);
        const console::ScreenImage& screen = console::screenCells();
        // The model does not draw the opening screen; it starts from the real one, so only later
        // changes are compared.
        std::copy(screen.begin(), screen.end(), m.screen.begin());

        // Whole ZIP codes and their first four digits, states, prefixes and
        // single keys, lower case too; a "-" and a "9" reach the editors
        // and are refused by the text fields.
        std::vector<std::string> typed = {"1", "2", "0", "9", "\b", "\r", " ", "\t", "-", "A", "B", "E", "N",
                                          "Y", "W", "T", "X", "a", "n", "y", "\tNY", "\tTX", "ALB", "NEW Y"};
        for (int c = 1; c <= m.cityCount; ++c) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%05d", m.ranges[m.zipIndex[c]].start);
            typed.push_back(digits);
            typed.push_back(std::string(digits, 4));
        }
        const int scanCodes[] = {73, 81, 72, 80, 75, 77, 68, 71, 59};
        const int clickCells[][2] = {{36, 11}, {41, 11}, {42, 11}, {36, 13}, {54, 13}, {55, 13}, {36, 15},
                                     {38, 15}, {39, 15}, {28, 17}, {39, 17}, {42, 17}, {49, 17}, {50, 17}};
        // A whole city query from a cleared form: F10, Tab to the state, a
        // state, a prefix, ENTER.
        const std::string queries[] = {"NYALB", "nynew y", "TXA", "CAALBANY", "NYABCDEFGHIJKLMNOPQ", "MEZ", "TXZ"};
        // The 1 stands for the middle click, which is what remains when no list is picked. Adding
        // an entry to any list changes which inputs a seed produces.
        const int choices =
            static_cast<int>(typed.size() + std::size(scanCodes) + std::size(clickCells) + 1 + std::size(queries));

        for (int step = 0; step < 8000; ++step) {
            int pick = static_cast<int>(random() % choices);
            std::string what;
            // Each failed condition subtracts its list's size, so pick becomes an index into the
            // next list and the order of the branches matters. With 48 typed entries, 50 becomes
            // 2, scan code 72.
            if (pick < static_cast<int>(typed.size())) {
                what = "keys \"" + shown(typed[pick]) + "\"";
                for (char k : typed[pick]) {
                    harness::type(std::string(1, k));
                    m.key(static_cast<unsigned char>(k));
                }
            } else if ((pick -= static_cast<int>(typed.size())) < static_cast<int>(std::size(scanCodes))) {
                int scanCode = scanCodes[pick];
                what = "scan code " + std::to_string(scanCode);
                console::pushExtendedKey(static_cast<std::uint8_t>(scanCode));
                if (scanCode == 59) console::pushKey('Q');  // closes the help page, changing nothing
                harness::runUntilKeysRead();
                m.extended(scanCode);
            } else if ((pick -= static_cast<int>(std::size(scanCodes))) < static_cast<int>(std::size(clickCells))) {
                auto c = static_cast<std::int16_t>(clickCells[pick][0]);
                auto r = static_cast<std::int16_t>(clickCells[pick][1]);
                what = "left click at " + std::to_string(c) + "," + std::to_string(r);
                harness::scriptMouse({{1, c, r}, {0, c, r}});
                runPass();
                runPass();
                m.leftClick(c, r);
            } else if ((pick -= static_cast<int>(std::size(clickCells))) < static_cast<int>(std::size(queries))) {
                std::string keys = "\t\t" + queries[pick] + "\r";
                what = "F10 and keys \"" + shown(keys) + "\"";
                harness::pressExtended(68);
                m.extended(68);
                for (char k : keys) {
                    harness::type(std::string(1, k));
                    m.key(static_cast<unsigned char>(k));
                }
            } else {
                what = "middle click";
                harness::scriptMouse({{4, 5, 5}, {0, 5, 5}});
                runPass();
                runPass();
                m.middleClick();
            }
            std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(step) + ", " + what;
            ASSERT_EQ(state.zipLength, m.zipLength) << where;
            ASSERT_EQ(state.cityLength, m.cityLength) << where;
            ASSERT_EQ(state.stateLength, m.stateLength) << where;
            ASSERT_EQ(state.focus, m.focus) << where;
            ASSERT_EQ(state.currentCityIndex, m.position) << where;
            ASSERT_EQ(console::cursorColumn(), m.column) << where;
            ASSERT_EQ(console::cursorRow(), m.row) << where;
            // A constant is enough here because the model's methods that change the colour put
            // 0x0E back before returning.
            ASSERT_EQ(console::currentAttribute(), 0x0E) << where;
            ASSERT_EQ(harness::zipField(), std::string(m.zip, m.zipLength)) << where;
            ASSERT_EQ(harness::cityField(), std::string(m.city, m.cityLength)) << where;
            ASSERT_EQ(harness::stateField(), std::string(m.st, m.stateLength)) << where;
            for (std::size_t i = 0; i < m.screen.size(); ++i) {
                // Even bytes are characters and odd ones colours; byte 1833 is reported as the
                // attribute of cell (37, 12). The casts make a failure print numbers instead of
                // raw characters.
                ASSERT_EQ(static_cast<int>(screen[i]), static_cast<int>(m.screen[i]))
                    << (i % 2 ? "attribute" : "character") << " of cell (" << (i / 2) % 80 + 1 << ", "
                    << (i / 2) / 80 + 1 << "), " << where;
            }
        }
        // The run reached both lookups' answers, not only their misses.
        EXPECT_GT(m.zipHits, 50) << "seed " << seed;
        EXPECT_GT(m.cityHits, 50) << "seed " << seed;
    }
}

}  // namespace
}  // namespace havrel
