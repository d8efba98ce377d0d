/*
 * Walks the data file's city records and prints a state's two letters when they differ from those
 * last printed.
 */
#include "states.h"

#include <cstdint>
#include <vector>

#include "messages.h"
#include "query.h"

namespace keru {

int listStates(const std::vector<std::string>& args) {
    std::string file;
    if (args.size() == 2 && args[0] == "-f" && !args[1].empty()) {
        file = args[1];
    } else if (!args.empty()) {
        sayLine("keru: usage: keru --list-states [-f FILE]");
        return 2;
    }
    if (!openForQueries(file)) return 1;
    forEachCityRecord([](const std::uint8_t* record) {
        // Static, so it outlasts the call for one record. Only neighbouring repeats are dropped:
        // AL, AL, AK, AL prints AL, AK, AL.
        static std::uint8_t last[2] = {0, 0};
        auto letter = [](std::uint8_t c) { return c >= 'A' && c <= 'Z'; };
        if (!letter(record[0]) || !letter(record[1]) || (record[0] == last[0] && record[1] == last[1])) return;
        last[0] = record[0];
        last[1] = record[1];
        const char row[] = {static_cast<char>(record[0]), static_cast<char>(record[1]), '\n'};
        // The row has no terminating null, so its length is given.
        print(std::string_view(row, 3));
    });
    closeAfterQueries();
    return 0;
}

}  // namespace keru
