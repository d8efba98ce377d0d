#include "names.h"

#include <utility>
#include <vector>

#include "cp437.h"

namespace keru {
namespace {

constexpr Abbreviation Abbreviations[] = {
    {"AIR FORCE BASE", "AFB"}, {"NORTHEAST", "NE"},       {"NORTHWEST", "NW"},       {"SOUTHEAST", "SE"},
    {"SOUTHWEST", "SW"},       {"NORTH", "N"},            {"SOUTH", "S"},            {"EAST", "E"},
    {"WEST", "W"},             {"SAINT", "ST"},           {"SAINTE", "STE"},         {"FORT", "FT"},
    {"MOUNT", "MT"},           {"MOUNTAIN", "MTN"},       {"MOUNTAINS", "MTNS"},     {"POINT", "PT"},
    {"PORT", "PRT"},           {"HEIGHTS", "HTS"},        {"SPRINGS", "SPGS"},       {"SPRING", "SPG"},
    {"JUNCTION", "JCT"},       {"CENTER", "CTR"},         {"CENTRE", "CTR"},         {"VILLAGE", "VLG"},
    {"BEACH", "BCH"},          {"BLUFF", "BLF"},          {"BRANCH", "BR"},          {"BRIDGE", "BRG"},
    {"CANYON", "CYN"},         {"CORNER", "COR"},         {"CORNERS", "CORS"},       {"COURT", "CT"},
    {"CREEK", "CRK"},          {"CROSSING", "XING"},      {"CROSSROADS", "XRDS"},    {"ESTATES", "ESTS"},
    {"FALLS", "FLS"},          {"FOREST", "FRST"},        {"FORGE", "FRG"},          {"FORK", "FRK"},
    {"FORKS", "FRKS"},         {"GARDENS", "GDNS"},       {"GROVE", "GRV"},          {"HARBOR", "HBR"},
    {"HILL", "HL"},            {"HILLS", "HLS"},          {"INTERNATIONAL", "INTL"}, {"ISLAND", "IS"},
    {"ISLANDS", "ISS"},        {"LAKE", "LK"},            {"LAKES", "LKS"},          {"LANDING", "LNDG"},
    {"LANES", "LNS"},          {"MEADOWS", "MDWS"},       {"MILL", "ML"},            {"MILLS", "MLS"},
    {"NATIONAL", "NATL"},      {"PLAINS", "PLNS"},        {"RANCH", "RNCH"},         {"RIVER", "RIV"},
    {"ROADS", "RDS"},          {"SHORES", "SHRS"},        {"STATION", "STA"},        {"TERRACE", "TER"},
    {"TOWNSHIP", "TWP"},       {"UNIVERSITY", "UNIV"},    {"VALLEY", "VLY"},         {"VIEW", "VW"},
    {"WELLS", "WLS"},
};

std::vector<std::string> splitWords(const std::string& name) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at <= name.size()) {
        std::size_t space = name.find(' ', at);
        if (space == std::string::npos) space = name.size();
        words.push_back(name.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

// How many words from position at the phrase covers, or 0 if it does not match there.
std::size_t matchPhrase(const std::vector<std::string>& words, std::size_t at, std::string_view phrase) {
    std::size_t count = 0;
    while (!phrase.empty()) {
        std::size_t space = phrase.find(' ');
        std::string_view word = phrase.substr(0, space);
        if (at + count >= words.size() || words[at + count] != word) return 0;
        ++count;
        phrase = space == std::string_view::npos ? std::string_view{} : phrase.substr(space + 1);
    }
    return count;
}

}  // namespace

std::span<const Abbreviation> abbreviations() { return Abbreviations; }

std::string normaliseName(std::string_view cp437) {
    std::string out;
    bool pendingSpace = false;
    for (char ch : cp437) {
        if (ch == ' ') {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += ch;
    }
    return toCapitals(out);
}

std::string shortenName(const std::string& name) {
    if (name.size() <= NameWidth) return name;
    std::vector<std::string> words = splitWords(name);
    // From the last word back: the words that name the kind of place (SPRINGS,
    // JUNCTION, CENTER) come last and say least, the name proper comes first.
    for (std::size_t at = words.size(); at-- > 0 && joinWords(words).size() > NameWidth;) {
        for (const Abbreviation& abbreviation : Abbreviations) {
            if (std::size_t count = matchPhrase(words, at, abbreviation.words)) {
                words.erase(words.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                            words.begin() + static_cast<std::ptrdiff_t>(at + count));
                words[at] = std::string(abbreviation.shortForm);
                break;
            }
        }
    }
    std::string shortened = joinWords(words);
    if (shortened.size() > NameWidth) shortened.resize(NameWidth);
    // A cut that ends on a space would leave a trailing space the reader trims away.
    while (!shortened.empty() && shortened.back() == ' ') shortened.pop_back();
    return shortened;
}

}  // namespace keru
