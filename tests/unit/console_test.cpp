// The cell memory: what each console operation does to cells and cursor.
#include <gtest/gtest.h>

#include "console/screen.h"

namespace havrel::console {
namespace {

// The cells, cursor, current attribute and dirty rows are shared by the whole process, so each
// test starts from a reset screen. Columns and rows count from 1.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        setPlainOutput(-1);
        resetScreen();
    }
};

// The zero must count as a character to store, not as the end of the formatted text; otherwise the
// cell would stay as it was and the cursor would not move.
TEST_F(ConsoleTest, ZeroCharacterFillsOneCellInTheCurrentAttribute) {
    setTextAttribute(0x0E);
    setCursor(55, 14);
    printAtCursor("%c", 0);
    EXPECT_EQ(cellCharacter(55, 14), 0);
    EXPECT_EQ(cellAttribute(55, 14), 0x0E);
    EXPECT_EQ(cursorColumn(), 56);
    EXPECT_EQ(cursorRow(), 14);
}

TEST_F(ConsoleTest, FormatsTheWaysTheFormUsesThem) {
    setTextAttribute(0x0E);
    setCursor(37, 12);
    // The five digits 00501 fill columns 37 to 41.
    printAtCursor("%05ld", 501L);
    setCursor(37, 14);
    printAtCursor("%s", "NEW YORK");
    EXPECT_EQ(cellCharacter(37, 12), '0');
    EXPECT_EQ(cellCharacter(41, 12), '1');
    EXPECT_EQ(cellCharacter(37, 14), 'N');
    EXPECT_EQ(cellCharacter(44, 14), 'K');
    EXPECT_EQ(cursorColumn(), 45);
}

TEST_F(ConsoleTest, PlainTextKeepsEachCellsAttribute) {
    setTextAttribute(0x0E);
    setCursor(37, 12);
    printAtCursor("%s", "12345");
    setTextAttribute(0x70);
    setCursor(36, 12);
    // Seven blanks cover columns 36 to 42, one cell beyond the digits on each side. Cell 36 was
    // not written before and keeps 0x07 from the reset, which shows that the current attribute
    // 0x70 is not applied.
    printPlain("       ");
    EXPECT_EQ(cellAttribute(36, 12), 0x07);
    for (int column = 37; column <= 41; ++column) {
        EXPECT_EQ(cellCharacter(column, 12), ' ');
        EXPECT_EQ(cellAttribute(column, 12), 0x0E) << column;
    }
    EXPECT_EQ(cursorColumn(), 43);
}

TEST_F(ConsoleTest, PlainLineFeedStartsTheNextRow) {
    setCursor(10, 3);
    printPlain("a\nb");
    EXPECT_EQ(cellCharacter(10, 3), 'a');
    EXPECT_EQ(cellCharacter(1, 4), 'b');
    EXPECT_EQ(cursorColumn(), 2);
    EXPECT_EQ(cursorRow(), 4);
}

// Unlike printPlain, this goes down a row without returning to column 1: 'a' leaves the cursor at
// column 11, and 'b' lands there.
TEST_F(ConsoleTest, FormattedLineFeedKeepsTheColumn) {
    setCursor(10, 3);
    printAtCursor("a\nb");
    EXPECT_EQ(cellCharacter(10, 3), 'a');
    EXPECT_EQ(cellCharacter(11, 4), 'b');
}

TEST_F(ConsoleTest, CursorOffTheScreenIsIgnored) {
    setCursor(20, 5);
    // Each position is refused whole. It is not clamped, and a valid half is not taken over.
    const std::pair<int, int> outside[] = {{81, 5}, {0, 5}, {20, 0}, {20, 26}, {-1, -1}};
    for (auto [column, row] : outside) {
        setCursor(static_cast<std::int16_t>(column), static_cast<std::int16_t>(row));
        EXPECT_EQ(cursorColumn(), 20) << column << "," << row;
        EXPECT_EQ(cursorRow(), 5) << column << "," << row;
    }
    setCursor(80, 25);
    EXPECT_EQ(cursorColumn(), 80);
    EXPECT_EQ(cursorRow(), 25);
}

TEST_F(ConsoleTest, WrapsAfterColumn80AndScrollsBelowRow25) {
    setTextAttribute(0x1F);
    setCursor(79, 24);
    printAtCursor("%s", "abc");
    EXPECT_EQ(cellCharacter(80, 24), 'b');
    EXPECT_EQ(cellCharacter(1, 25), 'c');

    // Marks row 1, so that its disappearance proves the scroll. Row 2 was still blank and becomes
    // the new row 1.
    setCursor(1, 1);
    printAtCursor("%s", "top");
    setCursor(80, 25);
    printAtCursor("%s", "xy");
    // The screen moved up a row: row 1 is gone, the old row 25 is row 24.
    EXPECT_EQ(cellCharacter(1, 24), 'c');
    EXPECT_EQ(cellCharacter(80, 24), 'x');
    EXPECT_EQ(cellCharacter(1, 25), 'y');
    EXPECT_EQ(cellCharacter(1, 1), ' ');
    EXPECT_EQ(cursorColumn(), 2);
    EXPECT_EQ(cursorRow(), 25);
}

TEST_F(ConsoleTest, RestoreBringsBackEveryCellAfterAnotherImage) {
    for (int row = 1; row <= ScreenRows; ++row) {
        // The row number serves as attribute too, so that rows differ in both bytes of their cells
        // and a misplaced row would show.
        setTextAttribute(static_cast<std::uint8_t>(row));
        setCursor(1, static_cast<std::int16_t>(row));
        printAtCursor("row %d", row);
    }
    ScreenImage saved{}, other{};
    saveScreen(saved);
    other.fill(0xAB);
    setCursor(7, 9);
    putScreenImage(other);
    EXPECT_EQ(screenCells(), other);
    EXPECT_EQ(cursorColumn(), 7);  // the cursor stays
    restoreScreen(saved);
    EXPECT_EQ(screenCells(), saved);
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentAttributeAndHomesTheCursor) {
    setTextAttribute(0x0E);
    setCursor(40, 20);
    printAtCursor("%s", "text");
    clearScreen();
    // A cell is two bytes, the character first and then its attribute.
    for (std::size_t at = 0; at < ScreenBytes; at += 2) {
        ASSERT_EQ(screenCells()[at], ' ');
        ASSERT_EQ(screenCells()[at + 1], 0x0E);
    }
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 1);
}

TEST_F(ConsoleTest, DirtyRowsNameTheRowsWritten) {
    // Discards the rows marked so far, since taking the set also empties it.
    takeDirtyRows();
    setCursor(1, 3);
    printAtCursor("%s", "x");
    setCursor(1, 25);
    printPlain("y");
    // Row r is bit r - 1, so rows 3 and 25 are bits 2 and 24.
    EXPECT_EQ(takeDirtyRows(), (1u << 2) | (1u << 24));
    EXPECT_EQ(takeDirtyRows(), 0u);
}

}  // namespace
}  // namespace havrel::console
