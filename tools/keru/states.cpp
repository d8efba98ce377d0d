#include "states.h"

#include <cstdio>
#include <cstdint>
#include <vector>

#include "app/form_state.h"
#include "postal/code.h"
#include "postal/file_io.h"
#include "query.h"

namespace keru {

int listStates(const std::vector<std::string>& args) {
    std::string file;
    if (args.size() == 2 && args[0] == "-f") {
        file = args[1];
    } else if (!args.empty()) {
        std::fprintf(stderr, "keru: usage: keru --list-states [-f FILE]\n");
        return 2;
    }
    if (!openForQueries(file)) return 1;
    using havrel::state;
    std::vector<char> table(static_cast<std::size_t>(state.cityRecordCount) * havrel::CityRecordBytes);
    havrel::seekTo(state.dataFileHandle, havrel::cityRecordOffset(state.zipRecordCount, 1));
    std::int32_t got = havrel::readBytes(state.dataFileHandle, table.data(), static_cast<std::int32_t>(table.size()));
    closeAfterQueries();
    auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    char last[2] = {0, 0};
    for (std::int32_t at = 0; at + havrel::CityRecordBytes <= got; at += havrel::CityRecordBytes) {
        const char* record = &table[static_cast<std::size_t>(at)];
        if (!letter(record[0]) || !letter(record[1]) || (record[0] == last[0] && record[1] == last[1])) continue;
        last[0] = record[0];
        last[1] = record[1];
        std::printf("%c%c\n", record[0], record[1]);
    }
    return 0;
}

}  // namespace keru
