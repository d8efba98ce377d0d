/*
 * Decodes a three-byte code, most significant digit first.
 */
#include "postal/data_format.h"

namespace havrel {

std::int32_t codeValue(const std::uint8_t* bytes) {
    std::int32_t value = 0;
    for (int k = 0; k < CodeBytes; ++k) {
        // byte - 126 wrapped into -128..127
        auto digit = static_cast<std::int8_t>(static_cast<std::uint8_t>(bytes[k] - CodeDigitOffset));
        // Bytes 126, 127, 128 are digits 0, 1, 2: 1 * 47 + 2 = 49.
        value = value * CodeBase + digit;
    }
    return value;
}

}  // namespace havrel
