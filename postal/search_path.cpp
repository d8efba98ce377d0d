#include "postal/search_path.h"

#include <cstring>

namespace havrel {

bool walkSearchPathInto(const char* value, PathSyntax syntax, char* buffer, std::size_t capacity,
                        bool (*tryOpen)(const char* candidate)) {
    const std::size_t nameLength = std::strlen(DataFileName);
    if (!value) value = "";
    std::size_t length = 0;  // characters of the element copied so far
    bool fits = true;
    // The position is a size_t, not a 16-bit counter: PATH can be longer than 32767.
    for (std::size_t at = 0;; ++at) {
        char ch = value[at];
        if (ch != syntax.listSeparator && ch != 0) {
            if (length + 1 < capacity) {
                buffer[length] = ch;
            } else {
                fits = false;
            }
            ++length;
            continue;
        }
        if (fits && length + 1 + nameLength + 1 <= capacity) {
            buffer[length] = syntax.directorySeparator;
            std::memcpy(buffer + length + 1, DataFileName, nameLength + 1);
            if (tryOpen(buffer)) return true;
        }
        if (ch == 0) return false;
        length = 0;
        fits = true;
    }
}

}  // namespace havrel
