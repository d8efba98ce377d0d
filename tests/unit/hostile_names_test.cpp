// City names and states whose bytes are control characters, zeros or the
// top of the code page: every way a name reaches the screen (zip lookup,
// city lookup, a browse step, an editor showing a found name again) puts
// each byte into its own cell of the field and touches no other cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/form_state.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "postal/lookups.h"
#include "support/fixture.h"
#include "support/form_harness.h"
#include "support/form_on_file.h"

namespace havrel {
namespace {

using namespace std::string_literals;

struct Hostile {
    const char* why;
    std::string state;
    std::string name;  // at most 18 bytes; the file pads it with spaces
};

// In file order: ascending by state, then name.
const std::vector<Hostile> Names = {
    {"every kind in one name, zero state", "\0\n"s, "\n\r\0\x1b\a\b\t\xff"s},
    {"an escape sequence, escape state", "\x1b\r"s, "\x1b[2J\x1b[H"s},
    {"sixteen line feeds", "AA", "A"s + std::string(16, '\n')},
    {"a zero inside", "AB", "A\0BC"s},
    {"carriage returns", "AC", "A\rB\r"s},
    {"a title sequence", "AD", "A\x1b]2;X\aB"s},
    {"bell, backspace, tab", "AE", "A\aB\bC\tD"s},
    {"the top bytes", "AF", "A\xff\xfe\x7f" "B"s},
};

std::int32_t zipOf(std::size_t index) { return 10000 + static_cast<std::int32_t>(index) * 100; }

class HostileNames : public harness::FormOnFile {
protected:
    void start() {
        std::vector<fixture::ZipRange> ranges;
        std::vector<fixture::City> cities;
        for (std::size_t i = 0; i < Names.size(); ++i) {
            auto record = static_cast<std::int32_t>(i + 1);
            ranges.push_back({zipOf(i), zipOf(i), record});
            cities.push_back({Names[i].state, Names[i].name, record});
        }
        // Two more ranges so that the zip search reaches every city's range.
        ranges.push_back({90000, 90000, 1});
        ranges.push_back({90100, 90100, 1});
        openForm(ranges, cities);
    }

    // Something in every field cell, so that a cell left unwritten shows.
    static void fillFields() {
        for (const FieldGeometry& f : Fields) {
            console::setCursor(f.firstColumn, f.row);
            for (std::int16_t k = 0; k < f.width; ++k) console::printAtCursor("#");
        }
    }

    // Cells that changed outside the three field bands and the two button
    // labels, and a cursor that left the focused field's row.
    static std::string changesOutsideFields(const console::ScreenImage& before) {
        std::string out;
        for (int row = 1; row <= console::ScreenRows; ++row) {
            for (int column = 1; column <= console::ScreenColumns; ++column) {
                bool inField = false;
                for (const FieldGeometry& f : Fields)
                    inField = inField || (row == f.row && column >= f.firstColumn && column <= lastColumn(f));
                bool onLabel = row == ButtonRow && ((column >= 30 && column <= 39) || (column >= 44 && column <= 49));
                if (inField || onLabel) continue;
                std::size_t at = console::cellOffset(column, row);
                if (console::screenCells()[at] != before[at] || console::screenCells()[at + 1] != before[at + 1])
                    out += "(" + std::to_string(column) + "," + std::to_string(row) + ")";
            }
        }
        if (console::cursorRow() != field(state.focus).row) out += " cursor row " + std::to_string(console::cursorRow());
        return out;
    }

    // The bytes of cells first..last of a row, zeros included.
    static std::string rawCells(int row, int first, int last) {
        std::string out;
        for (int column = first; column <= last; ++column)
            out += static_cast<char>(console::cellCharacter(column, row));
        return out;
    }
    static bool allInFieldText(int row, int first, int last) {
        for (int column = first; column <= last; ++column)
            if (console::cellAttribute(column, row) != attr::FieldText) return false;
        return true;
    }

    static std::string stored(const Hostile& h) { return harness::padded(h.name, CityCapacity); }
};

TEST_F(HostileNames, AZipLookupShowsEachByteInItsOwnCell) {
    for (std::size_t i = 0; i < Names.size(); ++i) {
        const Hostile& h = Names[i];
        SCOPED_TRACE(h.why);
        start();
        fillFields();
        console::ScreenImage before = console::screenCells();
        char digits[16];
        std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(zipOf(i)));
        harness::type(digits);
        // The editor blanked the field; the lookup wrote the trimmed name.
        EXPECT_EQ(rawCells(CityRow, 37, 54), stored(h));
        EXPECT_TRUE(allInFieldText(CityRow, 37, 36 + state.cityLength));
        EXPECT_EQ(rawCells(StateRow, 37, 38), h.state);
        EXPECT_TRUE(allInFieldText(StateRow, 37, 38));
        EXPECT_EQ(changesOutsideFields(before), "");
        EXPECT_EQ(console::cursorColumn(), 42);
        EXPECT_EQ(harness::cityField(), h.name.substr(0, h.name.find_last_not_of(' ') + 1));
    }
}

TEST_F(HostileNames, ABrowseStepWritesAllEighteenCellsWhateverTheBytes) {
    for (std::size_t i = 0; i < Names.size(); ++i) {
        const Hostile& h = Names[i];
        SCOPED_TRACE(h.why);
        start();
        harness::type("99999");  // no such ZIP code: browsing is open
        state.currentCityIndex = static_cast<std::int32_t>(i);
        fillFields();
        console::ScreenImage before = console::screenCells();
        harness::pressExtended(console::scan::PageDown);
        ASSERT_EQ(state.currentCityIndex, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(rawCells(CityRow, 37, 54), stored(h));
        EXPECT_TRUE(allInFieldText(CityRow, 37, 54));
        EXPECT_EQ(rawCells(CityRow, 55, 55), "#");  // the spare cell is not the name's
        EXPECT_EQ(rawCells(StateRow, 37, 38), h.state);
        EXPECT_TRUE(allInFieldText(StateRow, 37, 38));
        EXPECT_EQ(changesOutsideFields(before), "");
    }
}

TEST_F(HostileNames, ACityLookupShowsTheNameAndItsClosingZero) {
    for (const Hostile& h : Names) {
        if (h.state[0] != 'A') continue;  // only letters can be typed
        SCOPED_TRACE(h.why);
        start();
        fillFields();
        console::ScreenImage before = console::screenCells();
        harness::type("\t\t" + h.state + "A\r");
        ASSERT_EQ(state.focus, FocusCity);
        EXPECT_EQ(rawCells(CityRow, 37, 55), stored(h) + '\0');
        EXPECT_TRUE(allInFieldText(CityRow, 37, 55));
        EXPECT_EQ(changesOutsideFields(before), "");
    }
}

TEST_F(HostileNames, BackspaceAfterAFoundNameShowsTheRestCellByCell) {
    // Browse to the line feeds with the focus in the city field, then take
    // one character off: the editor shows the name it got from the file.
    start();
    harness::type("99999\t");
    state.currentCityIndex = 2;
    harness::pressExtended(console::scan::PageDown);
    ASSERT_EQ(state.focus, FocusCity);
    ASSERT_EQ(state.cityLength, 17);
    fillFields();
    console::ScreenImage before = console::screenCells();
    harness::type("\b");
    EXPECT_EQ(state.cityLength, 16);
    EXPECT_EQ(rawCells(CityRow, 37, 54), "A" + std::string(15, '\n') + "  ");
    EXPECT_EQ(changesOutsideFields(before), "");
    EXPECT_EQ(console::cursorColumn(), 37 + 16);
}

}  // namespace
}  // namespace havrel
