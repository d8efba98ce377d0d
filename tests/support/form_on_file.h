// A test of the form on a data file written for it, in a directory of its
// own that goes when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/form_harness.h"

namespace havrel::harness {

class FormOnFile : public ::testing::Test {
protected:
    void SetUp() override { dir = fixture::makeTempDir(); }
    void TearDown() override { fixture::removeTree(dir); }

    // A fresh form on keru.dat holding these bytes, with these counts.
    void openForm(const std::string& bytes, std::int32_t zipCount, std::int32_t cityCount, bool withMouse = false) {
        harness::freshForm(withMouse);
        path = fixture::writeFile(dir + "/keru.dat", bytes);
        fixture::useDataFile(path, zipCount, cityCount);
    }
    void openForm(const std::vector<fixture::ZipRange>& ranges, const std::vector<fixture::City>& cities,
                  bool withMouse = false) {
        openForm(fixture::dataFileBytes(ranges, cities), static_cast<std::int32_t>(ranges.size()),
                 static_cast<std::int32_t>(cities.size()), withMouse);
    }

    std::string dir;   // the test's own directory
    std::string path;  // its keru.dat
};

// Text cut or filled with spaces to a width, as a field's cells hold it.
inline std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

}  // namespace havrel::harness
