#include "postal/data_format.h"

namespace havrel {

std::int32_t codeValue(const std::uint8_t* bytes) {
    std::int32_t value = 0;
    for (int k = 0; k < CodeBytes; ++k) {
        // byte - 126 wrapped into -128..127
        auto digit = static_cast<std::int8_t>(static_cast<std::uint8_t>(bytes[k] - CodeDigitOffset));
        value = value * CodeBase + digit;
    }
    return value;
}

Code encodeCode(std::int32_t n) {
    std::int32_t q0 = n / (CodeBase * CodeBase);
    std::int32_t r = n - q0 * (CodeBase * CodeBase);
    std::int32_t q1 = r / CodeBase;
    std::int32_t d2 = r - q1 * CodeBase;
    return {static_cast<std::uint8_t>(q0 + CodeDigitOffset), static_cast<std::uint8_t>(q1 + CodeDigitOffset),
            static_cast<std::uint8_t>(d2 + CodeDigitOffset)};
}

namespace {
constexpr int fold(int byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; }
}  // namespace

std::int16_t compareNoCase(const void* a, const void* b, std::int16_t count) {
    auto* left = static_cast<const std::uint8_t*>(a);
    auto* right = static_cast<const std::uint8_t*>(b);
    for (std::int16_t k = 0; k < count; ++k) {
        if (left[k] == 0) return static_cast<std::int16_t>(0 - right[k]);
        int l = fold(left[k]);
        int r = fold(right[k]);
        if (l != r) return static_cast<std::int16_t>(l - r);
    }
    return 0;
}

}  // namespace havrel
