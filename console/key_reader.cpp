#include "console/key_reader.h"

#include "console/cp437.h"
#include "console/curses_wide.h"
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

// Curses key codes of the keys without a character, and their scan codes.
struct Extended {
    int key;
    std::uint8_t scanCode;
};
constexpr Extended ExtendedKeys[] = {
    {KEY_F(1), 59},  {KEY_F(2), 60},  {KEY_F(3), 61},  {KEY_F(4), 62},  {KEY_F(5), 63},
    {KEY_F(6), 64},  {KEY_F(7), 65},  {KEY_F(8), 66},  {KEY_F(9), 67},  {KEY_F(10), 68},
    {KEY_HOME, scan::Home},         {KEY_A1, scan::Home},
    {KEY_UP, scan::Up},
    {KEY_PPAGE, scan::PageUp},      {KEY_A3, scan::PageUp},
    {KEY_LEFT, scan::Left},
    {KEY_RIGHT, scan::Right},
    {KEY_END, scan::End},           {KEY_C1, scan::End},
    {KEY_DOWN, scan::Down},
    {KEY_NPAGE, scan::PageDown},    {KEY_C3, scan::PageDown},
    {KEY_IC, scan::Insert},
    {KEY_DC, scan::Delete},
    {KEY_BTAB, scan::ShiftTab},
};

// Control characters that name a form key under another code.
struct Alias {
    std::uint32_t character;
    std::uint8_t code;
};
constexpr Alias Aliases[] = {
    {127, KeyBackspace},  // what most terminals send for Backspace
    {'\n', KeyEnter},
};

}  // namespace

void defineKeySequences() {
    for (const Sequence& s : ExtraSequences) {
        // 0: unbound. Above KEY_MAX: bound to one of the description's own
        // extended names (the Linux console so names \e[Z), which the form
        // has no use for. A negative answer means the bytes are a prefix of,
        // or clash with, a listed key; leave those to the description.
        int bound = key_defined(s.bytes);
        if (bound == 0 || bound > KEY_MAX) define_key(s.bytes, s.key);
    }
}

void takeKey(bool functionKey, std::uint32_t code) {
    if (functionKey) {
        if (code == KEY_BACKSPACE) {
            pushKey(KeyBackspace);
        } else if (code == KEY_ENTER) {
            pushKey(KeyEnter);
        } else {
            for (const Extended& e : ExtendedKeys) {
                if (static_cast<std::uint32_t>(e.key) == code) pushExtendedKey(e.scanCode);
            }
        }
        return;
    }
    for (const Alias& a : Aliases) {
        if (a.character == code) {
            pushKey(a.code);
            return;
        }
    }
    int byte = unicodeToCp437(code);
    // Byte 0 is the extended-key prefix: a typed NUL (Ctrl+Space) must not
    // pose as one.
    if (byte > 0) pushKey(static_cast<std::uint8_t>(byte));
}

}  // namespace havrel::console
