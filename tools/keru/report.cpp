/*
 * Judges names by whole words: wordsOf cuts a name up, and both the firm test and the reading of
 * abbreviations compare complete words, so CO is not found inside COLUMBUS. The word tables are in
 * capitals and compared exactly, so names must arrive normalised. Both reports gather their input
 * in a map keyed by state and name, then copy the groups out; no state is kept between calls.
 */
#include "report.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace keru {
namespace {

// The words of a name: runs of letters and digits (code page 437 letters
// above 127 count as letters).
std::vector<std::string> wordsOf(const std::string& name) {
    std::vector<std::string> words;
    std::string word;
    for (char ch : name) {
        // Where char is signed, a byte above 127 would be negative and fail the test for 128 and
        // up.
        auto byte = static_cast<unsigned char>(ch);
        bool inWord = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                      byte >= 128;
        if (inWord) {
            word += ch;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // A name that ends in a letter or digit has no separator after it to push its last word.
    if (!word.empty()) words.push_back(word);
    return words;
}

bool holds(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The words tools/zip_merge.js also takes for a firm's; change both together.
constexpr std::string_view FirmWords[] = {
    "INC",  "CORP", "CORPORATION", "CO",      "COMPANY", "LLC", "LTD",     "INS",     "INSURANCE", "FIRMS",
    "SVC",  "SVCS", "SERVICES",    "DEPT",    "BRM",     "LENDING", "LOTTERY", "MAIL", "REPLY",
};

// The abbreviations that split one town into two cities when a list uses
// both spellings, with the word each stands for.
constexpr std::pair<std::string_view, std::string_view> Abbreviations[] = {
    {"JCT", "JUNCTION"}, {"HTS", "HEIGHTS"}, {"ST", "SAINT"}, {"MT", "MOUNT"}, {"FT", "FORT"},
};

// The result is a key for comparing, not a name to show: separators become single spaces, so MT.
// VERNON and MOUNT VERNON both give MOUNT VERNON, and names that differ only in punctuation meet
// too.
std::string spelledOut(const std::string& name) {
    std::string out;
    for (const std::string& word : wordsOf(name)) {
        std::string_view full = word;
        for (const auto& [abbreviation, stands] : Abbreviations)
            if (word == abbreviation) full = stands;
        if (!out.empty()) out += ' ';
        out += full;
    }
    return out;
}

}  // namespace

bool looksLikeFirm(const std::string& name) {
    if (std::any_of(name.begin(), name.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return true;
    std::vector<std::string> words = wordsOf(name);
    for (std::string_view word : FirmWords)
        if (holds(words, word)) return true;
    // front() needs a word to exist, which finding BANK first ensures.
    return holds(words, "BANK") &&
           (words.front() == "BANK" || holds(words, "FIRST") || holds(words, "NATIONAL") || holds(words, "NATL"));
}

std::vector<FirmName> firmLikeNames(const std::vector<ZipRow>& rows) {
    std::map<std::pair<std::string, std::string>, FirmName> found;
    for (const ZipRow& row : rows) {
        if (!looksLikeFirm(row.city)) continue;
        // Only the first row of a name inserts, with a count of 0; each row then adds one. Rows
        // 10005 and 10001 leave firstZip 10001 and zipCount 2.
        auto [entry, fresh] = found.try_emplace({row.state, row.city}, FirmName{row.state, row.city, row.zip, 0});
        entry->second.firstZip = std::min(entry->second.firstZip, row.zip);
        ++entry->second.zipCount;
    }
    std::vector<FirmName> names;
    for (auto& [key, name] : found) names.push_back(std::move(name));
    return names;
}

std::vector<SpelledTwice> abbreviatedTwice(const Tables& tables) {
    // Cities come in file order, so the names of each group do too.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> groups;
    // The map sorts by key, so this keeps the groups in order of their first city.
    std::vector<std::pair<std::string, std::string>> order;
    for (const City& city : tables.cities) {
        std::pair<std::string, std::string> key{city.state, spelledOut(city.name)};
        std::vector<std::string>& names = groups[key];
        // A group is empty only when the line above has just made it, so each key is listed once.
        if (names.empty()) order.push_back(key);
        names.push_back(city.name);
    }
    std::vector<SpelledTwice> twice;
    for (const auto& key : order)
        if (groups[key].size() > 1) twice.push_back({key.first, groups[key]});
    return twice;
}

}  // namespace keru
