/*
 * Checks UTF-8 decoding by feeding each byte string through a decoder one byte at a time and
 * comparing the characters collected, for well-formed and malformed input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/utf8_decoder.h"

namespace havrel::console {
namespace {

std::vector<std::int32_t> decode(const std::string& bytes) {
    // A new decoder each call, so a sequence left unfinished, like the last \xE9 of the Latin-1
    // case, cannot run into the next case.
    Utf8Decoder decoder;
    std::vector<std::int32_t> characters;
    for (char byte : bytes) {
        // Where char is signed, 0xC3 is -61 until the cast makes it 195.
        std::int32_t c = feedUtf8(decoder, static_cast<std::uint8_t>(byte));
        if (c >= 0) characters.push_back(c);
    }
    return characters;
}

TEST(Utf8Decoder, Table) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::int32_t> characters;
    };
    // "\xC3" "a." is split because a hex escape would take the a as another digit.
    const Case cases[] = {
        {"ASCII", "a.", {'a', '.'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x96\x88", {0x2588}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"a stray lead byte keeps what follows", "\xC3" "a.", {'a', '.'}},
        {"Latin-1 bytes from a misset terminal", "\xE9t\xE9", {'t'}},
        {"a lone continuation byte", "\xA9x", {'x'}},
        {"a lead cut short by another lead", "\xE2\xC3\xA9", {0xE9}},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAFz", {'z'}},
        {"a surrogate", "\xED\xA0\x80z", {'z'}},
        {"past the last code point", "\xF4\x90\x80\x80z", {'z'}},
        {"bytes that start nothing", "\xFF\xFEq", {'q'}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.characters) << c.what;
}

}  // namespace
}  // namespace havrel::console
