// The three-byte code and the comparison the data file is ordered by.
#include <gtest/gtest.h>

#include <cstring>

#include "app/form_state.h"
#include "postal/code.h"

namespace havrel {
namespace {

std::int32_t decode(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    state.codeScratch[0] = static_cast<char>(b0);
    state.codeScratch[1] = static_cast<char>(b1);
    state.codeScratch[2] = static_cast<char>(b2);
    decodeCode();
    return state.decodedValue;
}

TEST(Code, DecodesValidAndOutOfRangeBytes) {
    struct Case {
        std::uint8_t b0, b1, b2;
        std::int32_t value;
    };
    const Case cases[] = {
        {126, 126, 126, 0},
        {126, 127, 126, 47},
        {127, 126, 126, 2209},
        {172, 172, 172, 103822},
        {32, 32, 32, -212158},              // spaces: each digit is -94
        {126, 126, 254, -128},              // 254 wraps to -128
        {126, 126, 255, -127},
        {126, 126, 0, -126},
        {126, 126, 253, 127},
        {173, 126, 126, 47 * 2209},         // first digit past the valid ones
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.b0, c.b1, c.b2), c.value) << int(c.b0) << "," << int(c.b1) << "," << int(c.b2);
}

TEST(Code, EncodesKnownValues) {
    EXPECT_EQ(encodeCode(501), (Code{126, 136, 157}));
    EXPECT_EQ(encodeCode(99999), (Code{171, 138, 156}));
    EXPECT_EQ(encodeCode(0), (Code{126, 126, 126}));
    EXPECT_EQ(encodeCode(103822), (Code{172, 172, 172}));
}

TEST(Code, EncodeAndDecodeAreInversesAndKeepTheOrder) {
    Code previous = encodeCode(0);
    for (std::int32_t n = 0; n <= CodeMaxValue; ++n) {
        Code bytes = encodeCode(n);
        std::memcpy(state.codeScratch.data(), bytes.data(), CodeBytes);
        decodeCode();
        ASSERT_EQ(state.decodedValue, n);
        if (n > 0) {
            ASSERT_GT(compareNoCase(bytes.data(), previous.data(), CodeBytes), 0) << n;
        }
        previous = bytes;
    }
}

int sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareNoCase, Table) {
    struct Case {
        const char* a;
        const char* b;
        std::int16_t count;
        int expectedSign;
    };
    const Case cases[] = {
        {"NYnew york", "NYNEW YORK", 10, 0},  // case does not count
        {"abc", "xyz", 0, 0},                 // nothing compared
        {"NY", "NYC", 3, -1},                 // a ends first: lower
        {"NYC", "NY", 3, 1},                  // a goes on where b has its zero
        {"[", "Z", 1, 1},                     // 91 sorts after every letter
        {"[", "z", 1, 1},
        {"A", "b", 1, -1},
        {"ab", "AC", 2, -1},
        {"\xB0", "z", 1, 1},                  // high bytes are unsigned
        {"NEW", "NEWARK", 3, 0},              // a prefix agrees over its length
    };
    for (const Case& c : cases)
        EXPECT_EQ(sign(compareNoCase(c.a, c.b, c.count)), c.expectedSign) << c.a << " vs " << c.b;
}

TEST(CompareNoCase, ExactResults) {
    EXPECT_EQ(compareNoCase("a", "c", 1), 'A' - 'C');
    EXPECT_EQ(compareNoCase("\xFF", "\x01", 1), 254);
    EXPECT_EQ(compareNoCase("", "\xFF", 1), -255);  // a's zero: 0 - b, unfolded
    EXPECT_EQ(compareNoCase("", "a", 1), -'a');
    EXPECT_EQ(compareNoCase("", "", 1), 0);
}

}  // namespace
}  // namespace havrel
