/*
 * Assembles UTF-8 sequences in Utf8Decoder: a lead byte sets its payload bits, the count still due
 * and the lowest code point, and each continuation adds six bits. E2 82 AC goes 0x2, 0x82, 0x20AC.
 */
#include "console/utf8_decoder.h"

namespace havrel::console {

std::int32_t feedUtf8(Utf8Decoder& d, std::uint8_t byte) {
    if (d.remaining > 0 && (byte & 0xC0) == 0x80) {
        d.partial = (d.partial << 6) | (byte & 0x3Fu);
        if (--d.remaining > 0) return -1;
        bool surrogate = d.partial >= 0xD800 && d.partial <= 0xDFFF;
        // Refuses overlong forms too: E0 80 80 yields 0, below 0x800.
        if (d.partial < d.lowest || d.partial > 0x10FFFF || surrogate) return -1;
        return static_cast<std::int32_t>(d.partial);
    }
    // Anything else begins anew, cutting short a character left unfinished.
    d.remaining = 0;
    if (byte < 0x80) return byte;
    if (byte >= 0xC2 && byte <= 0xDF) {
        d = {byte & 0x1Fu, 1, 0x80};
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        d = {byte & 0x0Fu, 2, 0x800};
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        d = {byte & 0x07u, 3, 0x10000};
    }
    return -1;
}

}  // namespace havrel::console
