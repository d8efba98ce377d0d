#include "console/curses/key_reader.h"

#include <cstring>
#include <string_view>

#include "console/curses/curses_wide.h"
#include "console/curses/mouse_adapter.h"
#include "console/key_codes.h"
#include "console/keyboard.h"

namespace havrel::console {
namespace {

// Sequences from xterm, VT220, rxvt and the Linux console that terminal
// descriptions often leave out, for instance what tmux sends for Home and End
// when the program inside has TERM=xterm-256color, or the normal-mode arrows.
struct Sequence {
    const char* bytes;
    int key;
};
constexpr Sequence ExtraSequences[] = {
    {"\033[A", KEY_UP},       {"\033[B", KEY_DOWN},      {"\033[C", KEY_RIGHT},     {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},       {"\033OB", KEY_DOWN},      {"\033OC", KEY_RIGHT},     {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME},     {"\033[F", KEY_END},       {"\033OH", KEY_HOME},      {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME},    {"\033[4~", KEY_END},      {"\033[7~", KEY_HOME},     {"\033[8~", KEY_END},
    {"\033[2~", KEY_IC},      {"\033[3~", KEY_DC},       {"\033[5~", KEY_PPAGE},    {"\033[6~", KEY_NPAGE},
    {"\033OP", KEY_F(1)},     {"\033OQ", KEY_F(2)},      {"\033OR", KEY_F(3)},      {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)},   {"\033[12~", KEY_F(2)},    {"\033[13~", KEY_F(3)},    {"\033[14~", KEY_F(4)},
    {"\033[15~", KEY_F(5)},   {"\033[17~", KEY_F(6)},    {"\033[18~", KEY_F(7)},    {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)},   {"\033[21~", KEY_F(10)},   {"\033[[A", KEY_F(1)},     {"\033[[B", KEY_F(2)},
    {"\033[[C", KEY_F(3)},    {"\033[[D", KEY_F(4)},     {"\033[[E", KEY_F(5)},     {"\033[Z", KEY_BTAB},
    {"\033OM", KEY_ENTER},
};

struct Named {
    int code;
    NamedKey key;
    int modifiers;
};
constexpr Named CursesKeys[] = {
    {KEY_HOME, NamedKey::Home, 0},         {KEY_A1, NamedKey::Home, 0},
    {KEY_END, NamedKey::End, 0},           {KEY_C1, NamedKey::End, 0},
    {KEY_PPAGE, NamedKey::PageUp, 0},      {KEY_A3, NamedKey::PageUp, 0},
    {KEY_NPAGE, NamedKey::PageDown, 0},    {KEY_C3, NamedKey::PageDown, 0},
    {KEY_UP, NamedKey::Up, 0},             {KEY_DOWN, NamedKey::Down, 0},
    {KEY_LEFT, NamedKey::Left, 0},         {KEY_RIGHT, NamedKey::Right, 0},
    {KEY_IC, NamedKey::Insert, 0},         {KEY_DC, NamedKey::Delete, 0},
    {KEY_BTAB, NamedKey::BackTab, 0},      {KEY_ENTER, NamedKey::KeypadEnter, 0},
    {KEY_BACKSPACE, NamedKey::Backspace, 0},
    {KEY_SHOME, NamedKey::Home, ModShift}, {KEY_SEND, NamedKey::End, ModShift},
    {KEY_SPREVIOUS, NamedKey::PageUp, ModShift}, {KEY_SNEXT, NamedKey::PageDown, ModShift},
    {KEY_SR, NamedKey::Up, ModShift},      {KEY_SF, NamedKey::Down, ModShift},
    {KEY_SLEFT, NamedKey::Left, ModShift}, {KEY_SRIGHT, NamedKey::Right, ModShift},
    {KEY_SIC, NamedKey::Insert, ModShift}, {KEY_SDC, NamedKey::Delete, ModShift},
};

// The names curses gives the modified cursor keys of xterm-like terminals
// ("kLFT5": Ctrl+Left); the digit is the modifiers plus 1.
struct ExtendedName {
    const char* stem;
    NamedKey key;
};
constexpr ExtendedName ExtendedNames[] = {
    {"kLFT", NamedKey::Left},  {"kRIT", NamedKey::Right}, {"kUP", NamedKey::Up},       {"kDN", NamedKey::Down},
    {"kHOM", NamedKey::Home},  {"kEND", NamedKey::End},   {"kPRV", NamedKey::PageUp},  {"kNXT", NamedKey::PageDown},
    {"kIC", NamedKey::Insert}, {"kDC", NamedKey::Delete},
};

// Function keys past F12 are F1 to F12 again with modifiers, twelve a set:
// Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
constexpr int FunctionKeySets[] = {0, ModShift, ModCtrl, ModCtrl | ModShift, ModAlt, ModAlt | ModShift};

bool named(int code, NamedKey& key, int& modifiers) {
    if (code >= KEY_F(1) && code <= KEY_F(63)) {
        int n = code - KEY_F(1);
        key = static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + n % 12);
        modifiers = FunctionKeySets[n / 12];
        return true;
    }
    for (const Named& k : CursesKeys) {
        if (k.code == code) {
            key = k.key;
            modifiers = k.modifiers;
            return true;
        }
    }
    if (code <= KEY_MAX) return false;
    const char* name = keyname(code);
    if (!name) return false;
    for (const ExtendedName& e : ExtendedNames) {
        std::size_t length = std::strlen(e.stem);
        if (std::strncmp(name, e.stem, length) == 0 && name[length] >= '2' && name[length] <= '8' &&
            name[length + 1] == '\0') {
            key = e.key;
            modifiers = name[length] - '1';
            return true;
        }
    }
    return false;
}

// Whether curses' code names a key of the keypad's block: the five of the
// standard names, or one of the extended ones (ka2, kb1, kpADD, ...).
bool isKeypadName(int code) {
    if (code == KEY_A1 || code == KEY_A3 || code == KEY_B2 || code == KEY_C1 || code == KEY_C3) return true;
    if (code <= KEY_MAX) return false;
    const char* name = keyname(code);
    if (!name) return false;
    constexpr const char* Extended[] = {"ka2", "kb1", "kb3", "kc2"};
    for (const char* e : Extended) {
        if (std::strcmp(name, e) == 0) return true;
    }
    return std::strncmp(name, "kp", 2) == 0;
}

}  // namespace

void dropRestOfSequence() {
    for (;;) {
        int c = getch();
        if (c == ERR) return;
        if (c >= 0x20 && c <= 0x3F) continue;
        if (c < 0x40 || c > 0x7E) ungetch(c);
        return;
    }
}

void defineKeySequences() {
    // The keypad in its application mode (which keypad mode turns on) sends
    // ESC O and a letter for each of its character keys: p to y the digits,
    // j to o and X the signs. Many descriptions name these keypad keys (ka1,
    // kc3, kpZRO...), which curses gives as codes that read as Home, PgDn or
    // no key at all, so that a ZIP code typed on the keypad would browse
    // instead. Unbound, they reach takeEscape, which gives their characters.
    // A description that makes one of them a function key (vt100's kf10 is
    // ESC O x) keeps it.
    for (char final : std::string_view("jklmnopqrstuvwxyX")) {
        const char bytes[] = {'\033', 'O', final, '\0'};
        if (isKeypadName(key_defined(bytes))) define_key(bytes, 0);
    }
    for (const Sequence& s : ExtraSequences) {
        // 0: unbound. Above KEY_MAX: bound to one of the description's own
        // extended names (the Linux console so names \e[Z), which the form
        // has no use for. A negative answer means the bytes are a prefix of,
        // or clash with, a listed key; leave those to the description.
        int bound = key_defined(s.bytes);
        if (bound == 0 || bound > KEY_MAX) define_key(s.bytes, s.key);
    }
}

void takeFunctionKey(int code, int modifiers) {
    NamedKey key = NamedKey::Other;
    int own = 0;
    named(code, key, own);
    pushNamedKey(key, own | modifiers);
}

void takeEscape() {
    std::uint8_t bytes[MaxEscapeSequence];
    std::size_t length = 0;
    // Curses has already waited the escape delay after the ESC, so what
    // follows at once belongs to it; after that each byte may straggle for
    // the delay again.
    for (;;) {
        int c = getch();
        if (c == ERR) break;
        if (c >= KEY_MIN) {
            // A mouse report right after a lone ESC is no Alt chord: the
            // ESC stands alone and the report is read as one afterwards.
            if (length == 0 && c != KEY_MOUSE && c != KEY_RESIZE && !isMouseReportStart(c)) {
                nodelay(stdscr, TRUE);
                takeFunctionKey(c, ModAlt);
                return;
            }
            ungetch(c);
            break;
        }
        auto byte = static_cast<std::uint8_t>(c);
        if (!escapeSequenceTakes(bytes, length, byte)) {
            ungetch(c);
            break;
        }
        bytes[length++] = byte;
        if (!escapeSequenceOpen(bytes, length)) break;
        timeout(EscapeDelayMs);
    }
    // Cut off while still open (its last byte a parameter or intermediate):
    // the rest of it goes. A sequence that ended on its final byte just as
    // it filled the buffer is whole; what follows is the next key.
    if (length == MaxEscapeSequence && bytes[0] == '[' && bytes[length - 1] >= 0x20 && bytes[length - 1] <= 0x3F)
        dropRestOfSequence();
    nodelay(stdscr, TRUE);
    pushEscapeSequence(bytes, length);
}

}  // namespace havrel::console
