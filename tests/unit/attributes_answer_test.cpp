#include "console/curses/attributes_answer.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using havrel::console::attributes_answer::feed;
using havrel::console::attributes_answer::Matcher;

// How many bytes of the input were read when the answer was complete; 0 if
// it never was.
std::size_t answerEnd(std::string_view input) {
    Matcher m;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (feed(m, static_cast<std::uint8_t>(input[i]))) return i + 1;
    }
    return 0;
}

TEST(AttributesAnswer, FoundBehindReportsAndKeysButNeverInThem) {
    struct Case {
        std::string_view input;
        std::size_t end;
    };
    const Case cases[] = {
        {"\033[?1;2c", 7},
        {"\033[?6c", 5},
        {"\033[?c", 4},
        {"\033[?64;1;2;6;9;15;18;21;22c", 26},
        // Reports before it, in both encodings, cut short or whole.
        {"\033[<35;40;10M\033[<0;20;4m\033[?1;2c", 29},
        {"\033[MCH*\033[M 4$\033[?1;2c", 19},
        {"\033[<35;4\033[?1;2c", 14},
        {"\033\033[?1;2c", 8},
        {"\033[\033[?1;2c", 9},
        // X10 coordinates may be any byte: c and ? among them are no answer.
        {"\033[M?c?", 0},
        {"\033[Mc\033[?c", 8},
        // Keys and reports alone.
        {"\033[<0;1;1M", 0},
        {"\033[1;2R", 0},
        {"\033[A\033OP\033[15~", 0},
        {"\033[?1;2", 0},
        {"\033?1;2c", 0},
        {"[?1;2c", 0},
        {"\033[?1;2xc", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answerEnd(c.input), c.end) << testing::PrintToString(std::string(c.input));
    }
}

}  // namespace
