// Puts the bytes a UTF-8 terminal sends together into characters, one byte
// at a time. A byte that can neither start nor continue a character is
// dropped and the next one starts afresh, so a stray byte (a terminal set to
// another encoding, say) never holds back the keys typed after it.
#pragma once

#include <cstdint>

namespace havrel::console {

struct Utf8Decoder {
    std::uint32_t partial = 0;  // bits of the character so far
    int remaining = 0;          // continuation bytes still to come
    std::uint32_t lowest = 0;   // the least code point this length may carry
};

// Feeds one byte: gives the character it completes, or -1 when it completes
// none (more to come, or dropped).
std::int32_t feedUtf8(Utf8Decoder& decoder, std::uint8_t byte);

}  // namespace havrel::console
