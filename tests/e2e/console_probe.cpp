// A stand-in for the form, for the end-to-end tests of the terminal layer:
// it shows every code page 437 byte and every colour attribute, then logs
// what the console delivers, one line each in the file named by its first
// argument: "reset N" for the mouse driver's status, "key N" for each key
// code read, "mouse B X Y" for each driver reading that differs from the one
// before. The key q ends it.
#include <cstdint>
#include <cstdio>

#include "console/keyboard.h"
#include "console/mouse_driver.h"
#include "console/screen.h"
#include "console/curses/terminal.h"

namespace console = havrel::console;

namespace {

// Rows 1-4: bytes 0 to 255, 64 to a row, in light grey on black. Rows 6-7:
// the 128 attributes without blink, 64 to a row, each on an 'X'.
console::ScreenImage probeImage() {
    console::ScreenImage image{};
    for (std::size_t at = 0; at < image.size(); at += 2) {
        image[at] = ' ';
        image[at + 1] = 0x07;
    }
    for (int byte = 0; byte < 256; ++byte) {
        std::size_t at = console::cellOffset(1 + byte % 64, 1 + byte / 64);
        image[at] = static_cast<std::uint8_t>(byte);
    }
    for (int attribute = 0; attribute < 128; ++attribute) {
        std::size_t at = console::cellOffset(1 + attribute % 64, 6 + attribute / 64);
        image[at] = 'X';
        image[at + 1] = static_cast<std::uint8_t>(attribute);
    }
    const char ready[] = "probe ready";
    for (std::size_t i = 0; i + 1 < sizeof ready; ++i) image[console::cellOffset(1 + static_cast<int>(i), 10)] = static_cast<std::uint8_t>(ready[i]);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: console_probe LOGFILE\n", stderr);
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "w");
    if (!log) return 2;
    std::setvbuf(log, nullptr, _IOLBF, 0);

    console::useTerminal();
    if (!console::startBackend()) return 1;
    console::putScreenImage(probeImage());
    console::setCursor(1, 12);

    const console::MouseDriver& driver = console::mouseDriver();
    std::fprintf(log, "reset %u\n", static_cast<unsigned>(driver.reset()));
    driver.show();
    driver.setPosition(152, 80);
    console::MouseReading last{-1, -1, -1};
    for (;;) {
        if (console::keyWaiting()) {
            std::uint8_t key = console::readKey();
            std::fprintf(log, "key %d\n", key);
            if (key == 'q') break;
        }
        console::MouseReading now = driver.read();
        if (now.buttons != last.buttons || now.x != last.x || now.y != last.y) {
            std::fprintf(log, "mouse %d %d %d\n", now.buttons, now.x, now.y);
            last = now;
        }
    }
    driver.hide();
    console::stopTerminal();
    std::fclose(log);
    return 0;
}
