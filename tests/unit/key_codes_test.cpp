// Keys by name and escape sequences into the form's codes: what the
// terminal backend hands over, without a terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/keyboard.h"

namespace havrel::console {
namespace {

std::vector<int> drain() {
    std::vector<int> codes;
    while (pendingKeys() > 0) codes.push_back(readKey());
    return codes;
}

// Gathers the bytes after ESC the way the backend does, then queues them;
// gives the codes and the bytes left for the next key.
std::vector<int> afterEscape(const std::string& input, std::string* rest = nullptr) {
    clearKeys();
    std::uint8_t bytes[MaxEscapeSequence];
    std::size_t length = 0;
    std::size_t at = 0;
    while (at < input.size() && escapeSequenceOpen(bytes, length) &&
           escapeSequenceTakes(bytes, length, static_cast<std::uint8_t>(input[at])))
        bytes[length++] = static_cast<std::uint8_t>(input[at++]);
    pushEscapeSequence(bytes, length);
    if (rest) *rest = input.substr(at);
    return drain();
}

constexpr int U = UnlistedScanCode;

TEST(KeyCodes, EscapeSequencesGiveOneKeyAndNeverEsc) {
    struct Case {
        std::string after;
        std::vector<int> codes;
        std::string rest;
    };
    const Case cases[] = {
        {"", {27}, ""},                           // a lone ESC
        {"x", {0, 45}, ""},        {"X", {0, 45}, ""},        {"a", {0, 30}, ""},
        {"1", {0, 120}, ""},       {"0", {0, 129}, ""},       {"\r", {0, 28}, ""},
        {"\x1b", {0, 1}, ""},      {"!", {0, U}, ""},         {"[", {0, U}, ""},
        {"\xc3\xa9", {0, U}, ""},  {"\xc3" "a", {0, U}, "a"},  // a broken character ends there
        {"[A", {0, 72}, ""},       {"[1;5D", {0, 115}, ""},   {"[1;2P", {0, 84}, ""},
        {"[5;5~", {0, 132}, ""},   {"[1;6D", {0, U}, ""},     {"[3~", {0, 83}, ""},
        {"[29~", {0, U}, ""},      {"[E", {0, U}, ""},        {"[200~", {0, U}, ""},
        {"[?1;2c", {0, U}, ""},    {"[1;2;3A", {0, U}, ""},   {"[Zq", {0, 15}, "q"},
        {"[[A", {0, 59}, ""},      {"[[E", {0, 63}, ""},      {"[[Z", {0, U}, ""},
        {"OP", {0, 59}, ""},       {"OM", {13}, ""},          {"Op", {'0'}, ""},
        {"Ok", {'+'}, ""},         {"O~", {0, U}, ""},        {"[\r", {0, U}, "\r"},
        {"[" + std::string(40, '1') + "~", {0, U}, std::string(9, '1') + "~"},
    };
    for (const Case& c : cases) {
        std::string rest;
        EXPECT_EQ(afterEscape(c.after, &rest), c.codes) << "ESC " << c.after;
        EXPECT_EQ(rest, c.rest) << "ESC " << c.after;
    }
}

TEST(KeyCodes, NamedKeysWithModifiers) {
    EXPECT_EQ(scanCodeOf(NamedKey::F1, 0), 59);
    EXPECT_EQ(scanCodeOf(NamedKey::F10, 0), 68);
    EXPECT_EQ(scanCodeOf(NamedKey::F11, 0), 133);
    EXPECT_EQ(scanCodeOf(NamedKey::F1, ModShift), 84);
    EXPECT_EQ(scanCodeOf(NamedKey::F1, ModAlt), 104);
    EXPECT_EQ(scanCodeOf(NamedKey::Left, ModCtrl), 115);
    EXPECT_EQ(scanCodeOf(NamedKey::Left, ModShift), U);  // the PC has no Shift+Left of its own
    EXPECT_EQ(scanCodeOf(NamedKey::Up, ModCtrl | ModShift), U);
    EXPECT_EQ(scanCodeOf(NamedKey::Other, 0), U);
    clearKeys();
    pushNamedKey(NamedKey::Backspace, 0);
    pushNamedKey(NamedKey::KeypadEnter, 0);
    pushNamedKey(NamedKey::PageDown, 0);
    pushNamedKey(NamedKey::Other, 0);
    EXPECT_EQ(drain(), (std::vector<int>{8, 13, 0, 81, 0, U}));
}

TEST(KeyCodes, CharactersGiveTheirCodePageBytes) {
    clearKeys();
    for (std::uint32_t c : {U'a', U'\n', U'\x1c', U'\x7f', U'\u00e9', U'\u20ac', U'\0'}) pushCharacter(c);
    EXPECT_EQ(drain(), (std::vector<int>{'a', 10, 28, 8, 130, 0, U, 0, 3}));
}

}  // namespace
}  // namespace havrel::console

namespace havrel::console {
namespace {

TEST(KeyCodes, TerminalBytesByLocale) {
    clearKeys();
    Utf8Decoder utf8;
    for (int b : {0xC3, 0xA9, 0xC3, int{'a'}, 0xE2, 0x82, 0xAC}) pushTerminalByte(utf8, true, static_cast<std::uint8_t>(b));
    EXPECT_EQ(drain(), (std::vector<int>{130, 'a', 0, UnlistedScanCode}));  // é, a, then € has no byte
    Utf8Decoder c;
    for (int b : {0xC3, 0xA9, int{'a'}}) pushTerminalByte(c, false, static_cast<std::uint8_t>(b));
    EXPECT_EQ(drain(), (std::vector<int>{'a'}));  // outside UTF-8 only ASCII means anything
}

}  // namespace
}  // namespace havrel::console
