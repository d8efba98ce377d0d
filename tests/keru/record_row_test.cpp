// A query's CSV row: a city record's name and state go into it as they are
// exactly when every byte is printable ASCII and none is a comma or a quote;
// any other byte, wherever it lies in the record, is converted, quoted or
// doubled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output.h"
#include "postal/data_format.h"

namespace keru {
namespace {

TEST(RecordRow, NameAndStateGoInAsTheyAreOnlyWhenEveryByteIsPlain) {
    setOutputOptions(OutputOptions{});
    for (int byte = 0; byte < 256; ++byte) {
        const bool plain = byte >= 0x20 && byte < 0x7F && byte != ',' && byte != '"';
        for (const char* key : {"NYSAINT JOHNSBURY CT", "CAAB                "})  // a full name, a short one
        for (int at = 0; at < havrel::CityKeyBytes; ++at) {
            char record[havrel::CityRecordBytes] = {};
            std::memcpy(record, key, havrel::CityKeyBytes);
            record[at] = static_cast<char>(byte);
            std::string name(record + havrel::CityStateBytes, havrel::CityNameBytes);
            name.erase(name.find_last_not_of(' ') + 1);
            const std::string raw = "00501," + name + "," + std::string(record, havrel::CityStateBytes);
            const std::string row = resultRow(501, record);
            if (plain)
                EXPECT_EQ(row, raw) << byte << " at " << at;
            else
                EXPECT_NE(row, raw) << byte << " at " << at;
        }
    }
}

}  // namespace
}  // namespace keru
