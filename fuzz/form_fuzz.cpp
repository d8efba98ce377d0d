// Fuzz target for the whole form: a session on a data file, driven by a
// script of keys and mouse states, with the file cut, grown, rewritten,
// replaced or removed between passes. After every pass:
//   - each field's length is within its capacity, the focus names a field;
//   - the cursor stands after the focused field's text, in the standing
//     attribute 0x0E;
//   - each field's cells show its text, unless a message stands there;
//   - no cell outside the fields and the buttons differs from the form image;
//   - a city shown as an answer is a city record of the file as it is now.
//
// Input: two data files, then the script. Each file is a byte: a number
// below the count of seed files picks one of them (seed_files.h); any other
// is followed by the file itself, a 16-bit little-endian length then its
// bytes. In the script a byte from 32 up, and 8, 9, 13 and
// 27, is typed as it is; the others are commands:
//   01 S        the key without a character whose scan code is S
//   02 B C R    a mouse reading: buttons B, 0-based column C, row R; a run of
//               readings is played over as many passes as it takes
//   03 L L      cut the file to L (16 bits, modulo its length + 1)
//   04 N ...    grow the file by the next N bytes of the script
//   05          replace the file by the other one (a new file renamed over it)
//   06          rewrite the file in place with the other one's bytes
//   07          remove the file
//   08 P P V    set the byte at P (16 bits, modulo the length) to V, in place
//   10 K        the code K, any byte, typed as it is; a 0 (either way)
//               takes the next byte as the scan code of an extended key
// The session starts only if the start-up check accepts the first file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "form/geometry.h"
#include "form/screen_images.h"
#include "postal/code.h"
#include "postal/locate.h"
#include "postal/lookups.h"
#include "scratch.h"
#include "seed_files.h"
#include "support/form_harness.h"

namespace {

using namespace havrel;

// The two findings this target was first written for, named apart from the
// rest so that a report says which came back: a record of another file
// shown after the file changed under the form, and a control byte of a name
// reaching the screen. Both fail the run like any other.
constexpr const char* StaleRecordFault = "record of another file shown after the file changed";
constexpr const char* NameBytesFault = "control byte in a city name reaches the screen";

// A script longer than this adds nothing the fuzzer cannot reach with less.
constexpr int MaxPasses = 4000;

// The session's data file, made afresh for each input.
std::string sessionPath;
const std::string& dataPath() { return sessionPath; }

// The three bytes at offset as a number, or -1 when they are no code.
HAVREL_FUZZ_CHECKER std::int32_t codeAt(std::string_view bytes, std::size_t offset) {
    if (offset + CodeBytes > bytes.size()) return -1;
    std::int32_t value = 0;
    for (int k = 0; k < CodeBytes; ++k) {
        int digit = static_cast<std::uint8_t>(bytes[offset + k]) - CodeDigitOffset;
        if (digit < 0 || digit >= CodeBase) return -1;
        value = value * CodeBase + digit;
    }
    return value;
}

struct CityOfFile {
    std::string state;
    std::string name;  // trailing spaces removed, as the field holds it
};

// The city records of a file that its own counts name and that are there
// whole.
HAVREL_FUZZ_CHECKER std::vector<CityOfFile> citiesOf(std::string_view bytes) {
    std::vector<CityOfFile> cities;
    std::int32_t zips = codeAt(bytes, 0);
    if (zips < 1) return cities;
    std::int32_t count = codeAt(bytes, static_cast<std::size_t>(cityTableOffset(zips)));
    for (std::int32_t j = 1; j <= count; ++j) {
        auto at = static_cast<std::size_t>(cityRecordOffset(zips, j));
        if (at + CityRecordBytes > bytes.size()) break;
        std::string name(bytes.substr(at + CityStateBytes, CityNameBytes));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        cities.push_back({std::string(bytes.substr(at, CityStateBytes)), name});
    }
    return cities;
}

// Anywhere in the file, not only in the records its own counts name: once
// the file changes under the form, the form reads records where its old
// counts put them.
HAVREL_FUZZ_CHECKER bool hasControlBytes(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<std::uint8_t>(c) < 32) return true;
    return false;
}

struct Session {
    std::optional<std::string> file;  // the data file's bytes now; none once removed
    bool fileChanged = false;         // cut, grown, rewritten, replaced or removed this session
    bool controlBytes = false;        // some file this session had a control byte
    int passes = 0;
    bool digitTyped = false;          // the key being typed is a digit
};

void fileNow(Session& s, std::optional<std::string> bytes) {
    s.file = std::move(bytes);
    s.fileChanged = true;
    if (s.file && hasControlBytes(*s.file)) s.controlBytes = true;
}

HAVREL_FUZZ_CHECKER bool showsMessage() {
    std::string shown = harness::cells(CityRow, FieldColumn, FieldColumn + CityCapacity - 1);
    return shown.rfind(NotFoundMessage, 0) == 0 || shown.rfind(FileErrorMessage, 0) == 0;
}

HAVREL_FUZZ_CHECKER std::string fieldText(std::int16_t focus) {
    switch (focus) {
        case FocusZip: return harness::zipField();
        case FocusCity: return harness::cityField();
        default: return harness::stateField();
    }
}

HAVREL_FUZZ_CHECKER bool insideFieldOrButton(int column, int row) {
    for (const FieldGeometry& f : Fields)
        if (row == f.row && column >= f.firstColumn && column <= lastColumn(f)) return true;
    for (const ButtonGeometry& b : Buttons)
        if (row == b.row && column >= b.firstColumn && column <= b.lastColumn) return true;
    return false;
}

// A failure, named after the likelier cause when the session gave one.
[[noreturn]] void faultFound(const char* likely, const char* otherwise, bool isLikely, const std::string& detail) {
    fuzz::fail(isLikely ? likely : otherwise, detail);
}

HAVREL_FUZZ_CHECKER void checkScreen(const Session& s) {
    if (state.helpActive != 0) fuzz::fail("help window still open after a pass");
    if (state.zipLength < 0 || state.zipLength > ZipCapacity) fuzz::fail("zip length", std::to_string(state.zipLength));
    if (state.cityLength < 0 || state.cityLength > CityCapacity) fuzz::fail("city length", std::to_string(state.cityLength));
    if (state.stateLength < 0 || state.stateLength > StateCapacity)
        fuzz::fail("state length", std::to_string(state.stateLength));
    if (state.focus < FocusZip || state.focus > FocusState) fuzz::fail("focus", std::to_string(state.focus));
    const FieldGeometry& f = field(state.focus);
    std::string text = fieldText(state.focus);
    if (console::cursorRow() != f.row || console::cursorColumn() != f.firstColumn + static_cast<int>(text.size()))
        fuzz::fail("cursor not after the focused field", std::to_string(console::cursorColumn()) + "," +
                                                              std::to_string(console::cursorRow()));
    if (console::currentAttribute() != attr::FieldText)
        fuzz::fail("attribute", std::to_string(console::currentAttribute()));

    for (const FieldGeometry& g : Fields) {
        if (g.focus == FocusCity && showsMessage()) continue;
        std::string want = fieldText(g.focus);
        std::string shown = harness::cells(g.row, g.firstColumn, g.firstColumn + static_cast<int>(want.size()) - 1);
        if (shown != want) {
            faultFound(NameBytesFault, "field cells differ from the field's text", s.controlBytes, g.label.data());
        }
    }
    // The first changed cell is enough.
    const console::ScreenImage& shown = console::screenCells();
    for (int row = 1; row <= console::ScreenRows; ++row) {
        for (int column = 1; column <= console::ScreenColumns; ++column) {
            std::size_t at = console::cellOffset(column, row);
            if ((shown[at] != MainScreenImage[at] || shown[at + 1] != MainScreenImage[at + 1]) &&
                !insideFieldOrButton(column, row)) {
                faultFound(NameBytesFault, "cell outside the fields and buttons changed", s.controlBytes,
                           std::to_string(column) + "," + std::to_string(row));
            }
        }
    }
}

// A city and state shown together as the answer of a lookup or a browse
// step must be a record of the file as it stands.
HAVREL_FUZZ_CHECKER void checkAnswer(const Session& s) {
    if (state.cityLength == 0 || state.stateLength != StateCapacity || showsMessage()) return;
    std::string city = harness::cityField();
    std::string st = harness::stateField();
    if (s.file) {
        for (const CityOfFile& c : citiesOf(*s.file))
            if (c.state == st && c.name == city) return;
    }
    faultFound(StaleRecordFault, "answer is no record of the file", s.fileChanged, st + " " + city);
}

struct Before {
    std::string city, st;
    std::int32_t index;
};
HAVREL_FUZZ_CHECKER Before snapshot() { return {harness::cityField(), harness::stateField(), state.currentCityIndex}; }
HAVREL_FUZZ_CHECKER bool answerMayHaveChanged(const Before& b) {
    return b.city != harness::cityField() || b.st != harness::stateField() || b.index != state.currentCityIndex;
}

// One pass and its checks; false once the form has ended.
bool pass(Session& s, bool mayAnswer) {
    Before before = snapshot();
    runPass();
    ++s.passes;
    checkScreen(s);
    // A digit looks up only as the fifth one; before that it may have gone
    // into a city name typed beside a state.
    if (s.digitTyped && state.zipLength != ZipCapacity) mayAnswer = false;
    if (mayAnswer && answerMayHaveChanged(before)) checkAnswer(s);
    if (state.lastKey == console::KeyEscape) {
        endForm();
        return false;
    }
    return s.passes < MaxPasses;
}

bool isBrowseKey(std::uint8_t scanCode) {
    switch (scanCode) {
        case console::scan::Up: case console::scan::Down: case console::scan::Left:
        case console::scan::Right: case console::scan::PageUp: case console::scan::PageDown:
            return true;
        default:
            return false;
    }
}

// Runs passes until the key queue is empty.
bool typeKeys(Session& s, bool mayAnswer) {
    while (console::pendingKeys() > 0)
        if (!pass(s, mayAnswer)) return false;
    return true;
}

bool typeKey(Session& s, std::uint8_t key) {
    console::pushKey(key);
    s.digitTyped = key >= '0' && key <= '9';
    bool ok = typeKeys(s, s.digitTyped || key == console::KeyEnter);
    s.digitTyped = false;
    return ok;
}

// Passes until the scripted readings are used up, then one more so that the
// release past their end is seen.
bool playMouse(Session& s, std::vector<harness::MouseStep> steps) {
    int until = harness::mouseReads() + static_cast<int>(steps.size()) + 1;
    harness::scriptMouse(std::move(steps));
    while (harness::mouseReads() < until)
        if (!pass(s, true)) return false;
    return true;
}

// The scripted user closes the help window when nothing else is typed: a
// key is waiting whenever the window asks with the queue empty.
void closeHelpWhenIdle(int) {
    if (state.helpActive == 1 && console::pendingKeys() == 0) console::pushKey(' ');
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t word() {
        std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }
    std::string bytes(std::size_t n) {
        n = std::min(n, size - at);
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

std::string fileOf(Reader& in) {
    std::uint8_t pick = in.byte();
    if (pick < fuzz::seedFiles().size()) return fuzz::seedFiles()[pick].second;
    return in.bytes(in.word());
}

struct AcceptContext {
    bool found;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ScratchScope scratch;
    sessionPath = fuzz::newScratchFile();
    Reader in{data, size};
    std::string first = fileOf(in);
    std::string second = fileOf(in);
    if (!fuzz::writeInPlace(dataPath(), first)) return 0;

    harness::freshForm(true);
    console::setBackend({nullptr, closeHelpWhenIdle});
    std::snprintf(state.dataFilePath.data(), state.dataFilePath.size(), "%s", dataPath().c_str());
    AcceptContext accept{};
    fuzz::quietly([](void* c) { static_cast<AcceptContext*>(c)->found = readDataFileCounts() == LocateResult::Found; },
                  &accept);
    if (!accept.found) return 0;

    Session s;
    s.file = first;
    s.controlBytes = hasControlBytes(first);
    bool other = false;  // which of the two files the last swap put in place
    bool running = true;
    std::vector<harness::MouseStep> steps;
    while (running && in.more()) {
        std::uint8_t op = in.byte();
        if (op != 2 && !steps.empty()) {
            running = playMouse(s, std::move(steps));
            steps.clear();
            if (!running) break;
        }
        switch (op) {
            case 1: {
                std::uint8_t scanCode = in.byte();
                console::pushExtendedKey(scanCode);
                running = typeKeys(s, isBrowseKey(scanCode));
                break;
            }
            case 2: {
                auto buttons = static_cast<std::int16_t>(in.byte() & 7);
                auto column = static_cast<std::int16_t>(in.byte() % console::ScreenColumns);
                auto row = static_cast<std::int16_t>(in.byte() % console::ScreenRows);
                steps.push_back({buttons, column, row});
                break;
            }
            case 3: {
                std::size_t length = s.file ? in.word() % (s.file->size() + 1) : 0;
                if (s.file && fuzz::truncateTo(dataPath(), length)) fileNow(s, s.file->substr(0, length));
                break;
            }
            case 4: {
                std::string more = in.bytes(in.byte());
                if (s.file && fuzz::appendTo(dataPath(), more)) fileNow(s, *s.file + more);
                break;
            }
            case 5:
            case 6: {
                other = !other;
                const std::string& bytes = other ? second : first;
                bool ok = op == 5 ? fuzz::replaceByRename(dataPath(), bytes)
                                  : (s.file && fuzz::writeInPlace(dataPath(), bytes));
                if (ok) fileNow(s, bytes);
                break;
            }
            case 7:
                fuzz::removeFile(dataPath());
                fileNow(s, std::nullopt);
                break;
            case 8: {
                std::size_t at = in.word();
                std::uint8_t value = in.byte();
                if (s.file && !s.file->empty()) {
                    std::string changed = *s.file;
                    changed[at % changed.size()] = static_cast<char>(value);
                    if (fuzz::writeInPlace(dataPath(), changed)) fileNow(s, changed);
                }
                break;
            }
            case 0x10:
            default: {
                std::uint8_t key = op == 0x10 ? in.byte() : op;
                if (key == 0) {
                    // The key reader never queues a 0 without its scan code
                    // (the key target checks it), and readKey would wait for
                    // one for ever: a 0 takes the next byte as its scan code.
                    console::pushExtendedKey(in.byte());
                    running = typeKeys(s, false);
                } else {
                    running = typeKey(s, key);
                }
                break;
            }
        }
    }
    if (running && !steps.empty()) playMouse(s, std::move(steps));
    console::setBackend({});
    return 0;
}
