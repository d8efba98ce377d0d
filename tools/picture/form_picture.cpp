// form_picture: pictures of the form for the README, as SVG, drawn from the
// real cell memory. It runs the form in-process on a data file, types keys
// into the console's queue, and writes every cell (the code page 437
// character as its Unicode glyph, in the 16 text colours) and the cursor.
//
//   form_picture DATAFILE OUTDIR   writes OUTDIR/form-zip.svg (90210 typed)
//                                  and OUTDIR/form-help.svg (F1 pressed)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/cp437.h"
#include "console/keyboard.h"
#include "console/mouse_driver.h"
#include "console/screen.h"
#include "postal/locate.h"

namespace {

using namespace havrel;

constexpr int CellWidth = 9;
constexpr int CellHeight = 18;
constexpr int FontSize = 15;
constexpr int Baseline = 14;  // from a cell's top

// The colour text palette, attribute values 0 to 15.
constexpr const char* Palette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                     "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                     "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// The cells and the cursor at one moment.
struct Snapshot {
    console::ScreenImage cells{};
    int cursorColumn = 1, cursorRow = 1;
};

Snapshot take() {
    Snapshot shot;
    shot.cells = console::screenCells();
    shot.cursorColumn = console::cursorColumn();
    shot.cursorRow = console::cursorRow();
    return shot;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A glyph as SVG text: the characters XML gives a meaning escaped.
void appendGlyph(std::string& out, std::uint8_t byte) {
    char32_t c = console::cp437ToUnicode(byte);
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else appendUtf8(out, c);
}

std::string svg(const Snapshot& shot, const char* title) {
    auto character = [&](int column, int row) { return shot.cells[console::cellOffset(column, row)]; };
    auto attribute = [&](int column, int row) { return shot.cells[console::cellOffset(column, row) + 1]; };
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                  "role=\"img\">\n<title>%s</title>\n",
                  CellWidth * console::ScreenColumns, CellHeight * console::ScreenRows,
                  CellWidth * console::ScreenColumns, CellHeight * console::ScreenRows, title);
    out += line;
    out += "<g shape-rendering=\"crispEdges\">\n";
    // Backgrounds, one rectangle for each run of a colour along a row.
    for (int row = 1; row <= console::ScreenRows; ++row) {
        for (int column = 1; column <= console::ScreenColumns;) {
            int background = (attribute(column, row) >> 4) & 7;
            int end = column;
            while (end < console::ScreenColumns && ((attribute(end + 1, row) >> 4) & 7) == background) ++end;
            std::snprintf(line, sizeof line, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                          (column - 1) * CellWidth, (row - 1) * CellHeight, (end - column + 1) * CellWidth,
                          CellHeight, Palette[background]);
            out += line;
            column = end + 1;
        }
    }
    out += "</g>\n";
    std::snprintf(line, sizeof line,
                  "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"%d\" "
                  "xml:space=\"preserve\">\n",
                  FontSize);
    out += line;
    // Glyphs, one text element for each run of a colour, every glyph placed
    // at its own cell so that no font's widths can shift the columns.
    for (int row = 1; row <= console::ScreenRows; ++row) {
        for (int column = 1; column <= console::ScreenColumns;) {
            std::uint8_t byte = character(column, row);
            if (byte == ' ' || byte == 0 || byte == 255) {
                ++column;
                continue;
            }
            int foreground = attribute(column, row) & 15;
            std::string xs, glyphs;
            for (; column <= console::ScreenColumns; ++column) {
                byte = character(column, row);
                if (byte == ' ' || byte == 0 || byte == 255 || (attribute(column, row) & 15) != foreground) break;
                if (!xs.empty()) xs += ' ';
                xs += std::to_string((column - 1) * CellWidth);
                appendGlyph(glyphs, byte);
            }
            out += "<text x=\"" + xs + "\" y=\"" + std::to_string((row - 1) * CellHeight + Baseline) + "\" fill=\"" +
                   Palette[foreground] + "\">" + glyphs + "</text>\n";
        }
    }
    out += "</g>\n";
    // The cursor: the text console's blinking underline, in the colour of
    // the cell it is on.
    int column = shot.cursorColumn, row = shot.cursorRow;
    if (column >= 1 && column <= console::ScreenColumns && row >= 1 && row <= console::ScreenRows) {
        std::snprintf(line, sizeof line,
                      "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"2\" fill=\"%s\">"
                      "<animate attributeName=\"opacity\" values=\"1;0\" dur=\"1.06s\" calcMode=\"discrete\" "
                      "repeatCount=\"indefinite\"/></rect>\n",
                      (column - 1) * CellWidth, row * CellHeight - 3, CellWidth, Palette[attribute(column, row) & 15]);
        out += line;
    }
    out += "</svg>\n";
    return out;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// A mouse that never moves or presses. While the help window is open it
// takes the picture at its first poll and then types a key to close it.
Snapshot helpShot;
bool helpTaken = false;
constexpr console::MouseDriver StillMouse{
    [] { return console::MouseDriverPresent; },
    [] {},
    [] {},
    [] {
        if (state.helpActive && !helpTaken) {
            helpShot = take();
            helpTaken = true;
            console::pushKey(' ');
        }
        return console::MouseReading{};
    },
    [](std::int16_t, std::int16_t) {},
};

void typeKeys(const char* keys) {
    for (const char* key = keys; *key; ++key) console::pushKey(static_cast<std::uint8_t>(*key));
    while (console::pendingKeys() > 0) runPass();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: form_picture DATAFILE OUTDIR\n");
        return 2;
    }
    if (std::strlen(argv[1]) + 1 > state.dataFilePath.size()) return 2;
    std::memcpy(state.dataFilePath.data(), argv[1], std::strlen(argv[1]) + 1);
    if (readDataFileCounts() != LocateResult::Found) return 1;
    console::setPlainOutput(-1);
    console::installMouseDriver(StillMouse);
    startForm();

    typeKeys("90210");
    Snapshot zipShot = take();
    console::pushExtendedKey(console::scan::F1);
    while (console::pendingKeys() > 0) runPass();
    endForm();
    if (!helpTaken) {
        std::fprintf(stderr, "form_picture: the help window did not open\n");
        return 1;
    }

    std::string dir = argv[2];
    bool ok = writeFile(dir + "/form-zip.svg", svg(zipShot, "Havrel after typing the ZIP code 90210")) &&
              writeFile(dir + "/form-help.svg", svg(helpShot, "Havrel with its help window open"));
    return ok ? 0 : 1;
}
