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

}  // namespace havrel
