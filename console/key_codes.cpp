/*
 * Turns named keys, characters and raw escape bytes into pushKey, for a key that is one byte, or
 * pushExtendedKey, for one known by its scan code. For an escape sequence the caller gathers the
 * bytes after ESC, asking escapeSequenceTakes about each one, then hands them to
 * pushEscapeSequence, which sorts them into Alt chord, SS3 or CSI. No state is kept here between
 * calls: the decoder and the gathered bytes belong to the caller.
 */
#include "console/key_codes.h"

#include <array>

#include "console/cp437.h"
#include "console/keyboard.h"

namespace havrel::console {
namespace {

// PC scan codes by key: plain, Shift, Ctrl, Alt. 0 where the PC keyboard
// gives no code for that combination.
struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};
// Indexed by NamedKey, so the rows must stand in the enum's order. A key added before Other needs
// its row here: a missing last row would compile as zeros and give the unlisted code.
constexpr std::array<ScanCodes, static_cast<std::size_t>(NamedKey::Other)> Codes{{
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},   // F1-F4
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},  // F5-F8
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},  // F9-F12
    {scan::Home, 0, 119, 151},  {scan::End, 0, 117, 159},      {scan::PageUp, 0, 132, 153},
    {scan::PageDown, 0, 118, 161}, {scan::Up, 0, 141, 152},    {scan::Down, 0, 145, 160},
    {scan::Left, 0, 115, 155},  {scan::Right, 0, 116, 157},    {scan::Insert, 0, 146, 162},
    {scan::Delete, 0, 147, 163},
    {scan::ShiftTab, scan::ShiftTab, 0, 0},  // BackTab is Shift+Tab already
    {0, 0, 0, 0},                            // keypad ENTER: a character
    {0, 0, 0, 0},                            // Backspace: a character
}};

// Alt with a letter or digit: the PC gives the scan code of the key's
// place on the keyboard.
constexpr char AltLetters[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";  // from scan code 16
constexpr std::uint8_t FirstAltLetter = 16;

// The index in AltLetters is the distance from scan code 16: 'a' becomes 'A', found at index 14,
// and gives 30. The NULs fill the codes between the letter rows; skipping them keeps a NUL byte
// from matching one.
std::uint8_t altChord(std::uint8_t byte) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<std::uint8_t>(byte - ('a' - 'A'));
    for (std::size_t i = 0; i + 1 < sizeof AltLetters; ++i) {
        if (AltLetters[i] != '\0' && AltLetters[i] == byte) return static_cast<std::uint8_t>(FirstAltLetter + i);
    }
    if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(120 + (byte - '1'));
    switch (byte) {
        case '0': return 129;
        case '-': return 130;
        case '=': return 131;
        case '\r': return 28;  // Alt+ENTER
        case '\t': return 165;
        case 127:
        case 8: return 14;     // Alt+Backspace
        case 27: return 1;     // Alt+ESC
        default: return UnlistedScanCode;
    }
}

bool isFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool isParameterOrIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

// Counts the bytes that must follow a UTF-8 lead byte. ASCII, stray continuation bytes and leads
// that valid UTF-8 never uses (C0, C1, F5 and up) give 0.
int utf8Continuations(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

void pushExtended(std::uint8_t code) { pushExtendedKey(code == 0 ? UnlistedScanCode : code); }

// CSI "[" parameters final. Parameters are numbers split by ';'; anything
// else among them (a private marker such as '<' or '?') makes the sequence
// one the form has no key for.
struct Csi {
    int first = -1;   // first parameter, -1 when absent
    int second = -1;  // second parameter, the modifiers plus 1
    std::uint8_t final = 0;
    bool plain = true;  // nothing but digits and ';' among the parameters
};

// Expects '[' first and the final byte last, so length must be at least 2. "[1;5A" gives first 1,
// second 5 and final 'A'; an empty parameter stays -1.
Csi parseCsi(const std::uint8_t* bytes, std::size_t length) {
    Csi csi;
    csi.final = bytes[length - 1];
    int index = 0;
    int value = -1;
    for (std::size_t i = 1; i + 1 < length; ++i) {
        std::uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (b - '0');
            // Capped after each digit, so a long run of digits cannot overflow the int; 9999 is no
            // key number in the table below.
            if (value > 9999) value = 9999;
        } else if (b == ';') {
            (index == 0 ? csi.first : csi.second) = value;
            ++index;
            value = -1;
        } else {
            csi.plain = false;
        }
    }
    // The last parameter has no ';' after it, so it is stored here. With more than two, second may
    // have been overwritten, but plain then rejects the sequence.
    if (index == 0) csi.first = value;
    if (index == 1) csi.second = value;
    if (index > 1) csi.plain = false;
    return csi;
}

// A letter names the key by itself, so the first parameter is ignored ("[A" and "[1;5A" are both
// Up); with '~' that parameter is the key number. On false, key is left as it was.
bool csiKey(const Csi& csi, NamedKey& key) {
    switch (csi.final) {
        case 'A': key = NamedKey::Up; return true;
        case 'B': key = NamedKey::Down; return true;
        case 'C': key = NamedKey::Right; return true;
        case 'D': key = NamedKey::Left; return true;
        case 'H': key = NamedKey::Home; return true;
        case 'F': key = NamedKey::End; return true;
        case 'P': key = NamedKey::F1; return true;
        case 'Q': key = NamedKey::F2; return true;
        case 'R': key = NamedKey::F3; return true;
        case 'S': key = NamedKey::F4; return true;
        case 'Z': key = NamedKey::BackTab; return true;
        case '~': break;
        default: return false;
    }
    struct Tilde {
        int number;
        NamedKey key;
    };
    constexpr Tilde Tildes[] = {
        {1, NamedKey::Home},    {2, NamedKey::Insert},   {3, NamedKey::Delete}, {4, NamedKey::End},
        {5, NamedKey::PageUp},  {6, NamedKey::PageDown}, {7, NamedKey::Home},   {8, NamedKey::End},
        {11, NamedKey::F1},     {12, NamedKey::F2},      {13, NamedKey::F3},    {14, NamedKey::F4},
        {15, NamedKey::F5},     {17, NamedKey::F6},      {18, NamedKey::F7},    {19, NamedKey::F8},
        {20, NamedKey::F9},     {21, NamedKey::F10},     {23, NamedKey::F11},   {24, NamedKey::F12},
    };
    for (const Tilde& t : Tildes) {
        if (t.number == csi.first) {
            key = t.key;
            return true;
        }
    }
    return false;
}

// SS3 "O" and one byte: cursor and function keys, and the keypad in its
// application mode, whose keys are characters.
void pushSs3(std::uint8_t final) {
    switch (final) {
        case 'A': pushNamedKey(NamedKey::Up, 0); return;
        case 'B': pushNamedKey(NamedKey::Down, 0); return;
        case 'C': pushNamedKey(NamedKey::Right, 0); return;
        case 'D': pushNamedKey(NamedKey::Left, 0); return;
        case 'H': pushNamedKey(NamedKey::Home, 0); return;
        case 'F': pushNamedKey(NamedKey::End, 0); return;
        case 'P': pushNamedKey(NamedKey::F1, 0); return;
        case 'Q': pushNamedKey(NamedKey::F2, 0); return;
        case 'R': pushNamedKey(NamedKey::F3, 0); return;
        case 'S': pushNamedKey(NamedKey::F4, 0); return;
        case 'M': pushNamedKey(NamedKey::KeypadEnter, 0); return;
        default: break;
    }
    constexpr char Keypad[] = "*+,-./0123456789";  // 'j' to 'y'
    if (final >= 'j' && final <= 'y') {
        // 'p' is 6 past 'j', so it gives Keypad[6], which is '0'.
        pushKey(static_cast<std::uint8_t>(Keypad[final - 'j']));
        return;
    }
    if (final == 'X') {
        pushKey('=');
        return;
    }
    pushExtendedKey(UnlistedScanCode);
}

}  // namespace

std::uint8_t scanCodeOf(NamedKey key, int modifiers) {
    if (key >= NamedKey::Other) return UnlistedScanCode;
    const ScanCodes& codes = Codes[static_cast<std::size_t>(key)];
    std::uint8_t code = codes.plain;
    // One modifier has a code of its own; the PC keyboard has none for
    // two together.
    if (modifiers == ModShift) code = codes.shift;
    else if (modifiers == ModCtrl) code = codes.ctrl;
    else if (modifiers == ModAlt) code = codes.alt;
    else if (modifiers != 0) code = 0;
    // Shift+F5 gives 88, but Shift+Home is 0 in the table and Shift+Alt is 3, which equals no
    // single bit, so both end as 255.
    return code == 0 ? UnlistedScanCode : code;
}

void pushNamedKey(NamedKey key, int modifiers) {
    // With a modifier these two keys go to the table instead, whose zero rows make them unlisted
    // keys.
    if (modifiers == 0 && key == NamedKey::Backspace) {
        pushKey(KeyBackspace);
    } else if (modifiers == 0 && key == NamedKey::KeypadEnter) {
        pushKey(KeyEnter);
    } else {
        pushExtended(scanCodeOf(key, modifiers));
    }
}

void pushCharacter(std::uint32_t character) {
    if (character == 127) {  // what most terminals send for Backspace
        pushKey(KeyBackspace);
        return;
    }
    // Caught before the code page lookup, because a plain byte 0 would read as the start of an
    // extended key.
    if (character == 0) {  // Ctrl+@, Ctrl+Space
        pushExtendedKey(3);
        return;
    }
    int byte = unicodeToCp437(static_cast<char32_t>(character));
    if (byte > 0) {
        pushKey(static_cast<std::uint8_t>(byte));
    } else {
        pushExtendedKey(UnlistedScanCode);
    }
}

void pushTerminalByte(Utf8Decoder& decoder, bool unicode, std::uint8_t byte) {
    // A negative value means this byte completed no character, so nothing is queued.
    std::int32_t character = unicode ? feedUtf8(decoder, byte) : (byte < 128 ? byte : -1);
    if (character >= 0) pushCharacter(static_cast<std::uint32_t>(character));
}

bool escapeSequenceTakes(const std::uint8_t* bytes, std::size_t length, std::uint8_t next) {
    if (length == 0) return true;
    if (length >= MaxEscapeSequence) return false;
    bool printable = next >= 0x20 && next <= 0x7E;
    std::uint8_t kind = bytes[0];
    if (kind == '[') {
        if (length == 1) return printable;
        // The Linux console's F1 to F5: "[[" and one letter.
        if (bytes[1] == '[') return length == 2 && isFinal(next);
        // After "[1;5" the last byte is a parameter, so 'A' is taken; after "[1;5A" it is a final
        // byte, so whatever comes next is refused.
        return isParameterOrIntermediate(bytes[length - 1]) && printable;
    }
    if (kind == 'O') return length == 1 && printable;
    // An Alt chord: 'a' has no continuation bytes and is complete at once, while the lead C3 takes
    // one byte from 80 to BF and is then full.
    return length <= static_cast<std::size_t>(utf8Continuations(kind)) && (next & 0xC0) == 0x80;
}

// Applies the rules of escapeSequenceTakes without a next byte. Change the two together, or a
// caller could wait for a byte that is then refused.
bool escapeSequenceOpen(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0) return true;
    if (length >= MaxEscapeSequence) return false;
    std::uint8_t kind = bytes[0];
    if (kind == '[') return length == 1 || (bytes[1] == '[' ? length == 2 : isParameterOrIntermediate(bytes[length - 1]));
    if (kind == 'O') return length == 1;
    return length <= static_cast<std::size_t>(utf8Continuations(kind));
}

void pushEscapeSequence(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0) {
        pushKey(KeyEscape);
        return;
    }
    std::uint8_t kind = bytes[0];
    if (length == 1) {
        // Alt with a character; "[" and "O" alone are Alt chords too.
        pushExtendedKey(altChord(kind));
        return;
    }
    if (kind == 'O') {
        pushSs3(bytes[1]);
        return;
    }
    if (kind != '[') {  // Alt with a character beyond ASCII
        pushExtendedKey(UnlistedScanCode);
        return;
    }
    if (bytes[1] == '[') {
        // Length is checked before bytes[2] is read, as "[[" may have come alone. "[[C" gives F1
        // plus 2, F3, which relies on F1 to F5 being consecutive in NamedKey.
        if (length == 3 && bytes[2] >= 'A' && bytes[2] <= 'E') {
            pushNamedKey(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (bytes[2] - 'A')), 0);
        } else {
            pushExtendedKey(UnlistedScanCode);
        }
        return;
    }
    if (!isFinal(bytes[length - 1])) {  // cut short
        pushExtendedKey(UnlistedScanCode);
        return;
    }
    Csi csi = parseCsi(bytes, length);
    NamedKey key{};
    if (!csi.plain || !csiKey(csi, key)) {
        pushExtendedKey(UnlistedScanCode);
        return;
    }
    // "[1;5A" gives 5 - 1 = 4, ModCtrl, and so scan code 141 for Up. An absent parameter (-1), 0
    // and 1 all mean no modifier.
    int modifiers = csi.second > 1 ? csi.second - 1 : 0;
    pushNamedKey(key, modifiers);
}

}  // namespace havrel::console
