#include "postal/printable_path.h"

#include <cstdint>
#include <cstring>

#include "console/utf8_decoder.h"

namespace havrel {
namespace {

bool printable(std::int32_t character) {
    return character >= 0x20 && character != 0x7F && (character < 0x80 || character > 0x9F);
}

// The bytes of the printable UTF-8 character at text, or 0 when the byte
// there starts none.
std::size_t printableCharacter(const char* text) {
    console::Utf8Decoder decoder;
    for (std::size_t length = 1; length <= 4; ++length) {
        auto byte = static_cast<std::uint8_t>(text[length - 1]);
        if (length > 1 && (byte & 0xC0) != 0x80) return 0;  // cut short, by the end of the text too
        std::int32_t character = console::feedUtf8(decoder, byte);
        if (character >= 0) return printable(character) ? length : 0;
        if (decoder.remaining == 0) return 0;  // no character starts here, or an overlong one
    }
    return 0;
}

}  // namespace

void printablePath(const char* path, char* out, std::size_t capacity) {
    if (capacity == 0) return;
    constexpr char Hex[] = "0123456789abcdef";
    std::size_t used = 0;
    for (std::size_t at = 0; path[at] != '\0';) {
        std::size_t length = printableCharacter(path + at);
        char escaped[4];
        const char* piece = path + at;
        std::size_t pieceLength = length;
        if (length == 1 && path[at] == '\\') {
            escaped[0] = escaped[1] = '\\';
            piece = escaped;
            pieceLength = 2;
        } else if (length == 0) {
            auto byte = static_cast<std::uint8_t>(path[at]);
            escaped[0] = '\\';
            escaped[1] = 'x';
            escaped[2] = Hex[byte >> 4];
            escaped[3] = Hex[byte & 15];
            piece = escaped;
            pieceLength = 4;
            length = 1;
        }
        if (used + pieceLength >= capacity) break;
        std::memcpy(out + used, piece, pieceLength);
        used += pieceLength;
        at += length;
    }
    out[used] = '\0';
}

}  // namespace havrel
