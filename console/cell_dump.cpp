#include "console/cell_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/screen.h"

namespace havrel::console {
namespace {

constexpr char Variable[] = "HAVREL_TEST_CELL_DUMP";
int dumpFile = -1;

}  // namespace

void openCellDump() {
    const char* path = std::getenv(Variable);
    if (!path || path[0] == '\0' || dumpFile >= 0) return;
    dumpFile = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (dumpFile < 0) std::fprintf(stderr, "havrel: %s: cannot create the file: %s\n", Variable, std::strerror(errno));
}

void writeCellDump() {
    if (dumpFile < 0) return;
    std::array<std::uint8_t, ScreenBytes + 2> frame{};
    const ScreenImage& cells = screenCells();
    std::memcpy(frame.data(), cells.data(), ScreenBytes);
    frame[ScreenBytes] = static_cast<std::uint8_t>(cursorColumn());
    frame[ScreenBytes + 1] = static_cast<std::uint8_t>(cursorRow());
    // One write at the start of the file: a reader sees a whole frame or
    // retries. The result is of no use to the form.
    [[maybe_unused]] ssize_t written = ::pwrite(dumpFile, frame.data(), frame.size(), 0);
}

}  // namespace havrel::console
