// The data files the fuzz seeds are made of, and that the form target picks
// by number, so that its mutations go into the script rather than mostly
// into file bytes that the start-up check then refuses.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace havrel::fuzz {

// Named files: valid ones (among them a list and the same list rebuilt with
// two ZIP codes fewer), and ones whose names hold what no name should.
const std::vector<std::pair<std::string, std::string>>& seedFiles();

// The damaged files of the start-up check's table, and more.
const std::vector<std::pair<std::string, std::string>>& damagedFiles();

// The index in seedFiles of the file of that name.
std::size_t seedFileIndex(const std::string& name);

}  // namespace havrel::fuzz
