// Fuzz target for the data file readers: any bytes as keru.dat, then a
// lookup of each kind and a few browse steps. A file that the start-up check
// accepts must never make a reader crash, hang or read outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/form_state.h"
#include "app/main_loop.h"
#include "console/keyboard.h"
#include "console/mouse_driver.h"
#include "console/screen.h"
#include "postal/locate.h"
#include "postal/lookups.h"
#include "scratch.h"

namespace {

// The first bytes of an input choose the queries; the rest is the file.
constexpr std::size_t QueryBytes = 12;

// A private scratch file for one input, removed with its directory after it.
std::string path;
const std::string& scratchPath() { return path; }

// The start-up check, with its one line on standard error kept quiet.
bool accepted() {
    bool found = false;
    havrel::fuzz::quietly([](void* ok) { *static_cast<bool*>(ok) = havrel::readDataFileCounts() == havrel::LocateResult::Found; },
                          &found);
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace havrel;
    if (size < QueryBytes) return 0;
    havrel::fuzz::ScratchScope scratch;
    path = havrel::fuzz::newScratchFile();
    if (!havrel::fuzz::writeInPlace(scratchPath(), std::string_view(reinterpret_cast<const char*>(data) + QueryBytes, size - QueryBytes)))
        return 0;
    state = FormState{};
    console::clearKeys();
    console::uninstallMouseDriver();
    console::resetScreen();
    startForm();
    std::snprintf(state.dataFilePath.data(), state.dataFilePath.size(), "%s", scratchPath().c_str());
    if (!accepted()) return 0;

    for (int k = 0; k < 5; ++k) state.zipText[k] = static_cast<char>('0' + data[k] % 10);
    state.zipLength = 5;
    lookUpZip();

    state.stateText[0] = static_cast<char>(data[5]);
    state.stateText[1] = static_cast<char>(data[6]);
    state.stateLength = 2;
    state.cityLength = static_cast<std::int16_t>(1 + data[7] % 18);
    for (int k = 0; k < state.cityLength; ++k) state.cityText[k] = static_cast<char>(data[(8 + k) % QueryBytes]);
    lookUpCity();

    state.zipLength = 5;
    state.currentCityIndex = data[11] % 2 ? 0 : state.cityRecordCount + 1;
    for (int step = 0; step < 3; ++step) {
        browseNext();
        browsePrevious();
        browsePrevious();
    }
    return 0;
}
