#pragma once

#include <cstdint>

// The terminal's answer to a request for its device attributes: ESC [ ?,
// digits and semicolons, then c. Terminals answer requests in the order
// they read them, so once the answer to a request written after "mouse
// reports off" has come, every report sent before the terminal saw that
// line has come too, however slow the terminal or the machine is.
//
// Fed one input byte at a time, it says when the answer has been read
// whole. A mouse report (ESC [ M or ESC [ <) or a key's sequence never
// takes this form, so none of them is taken for the answer.
namespace havrel::console::attributes_answer {

struct Matcher {
    std::uint8_t matched = 0;  // 0 nothing, 1 ESC, 2 ESC [, 3 ESC [ ? and parameters
};

constexpr bool feed(Matcher& m, std::uint8_t byte) {
    constexpr std::uint8_t Escape = 0x1B;
    switch (m.matched) {
        case 1:
            m.matched = byte == '[' ? 2 : byte == Escape ? 1 : 0;
            return false;
        case 2:
            m.matched = byte == '?' ? 3 : byte == Escape ? 1 : 0;
            return false;
        case 3:
            if ((byte >= '0' && byte <= '9') || byte == ';') return false;
            m.matched = byte == Escape ? 1 : 0;
            return byte == 'c';
        default:
            m.matched = byte == Escape ? 1 : 0;
            return false;
    }
}

}  // namespace havrel::console::attributes_answer
