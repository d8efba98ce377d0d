#include "names.h"

#include <array>
#include <cstdint>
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

// The words of a name being shortened: each word links to the next one still
// there, so that a phrase taken out costs no more than its own words.
struct Words {
    std::vector<std::string> text;
    std::vector<std::size_t> next;  // text.size() after the last
    std::size_t length = 0;         // of the words joined by single spaces
};

// How many words from position at the phrase covers, or 0 if it does not match there.
std::size_t matchPhrase(const Words& words, std::size_t at, std::string_view phrase) {
    std::size_t count = 0;
    for (std::size_t k = at; !phrase.empty(); k = words.next[k]) {
        std::size_t space = phrase.find(' ');
        if (k >= words.text.size() || words.text[k] != phrase.substr(0, space)) return 0;
        ++count;
        phrase = space == std::string_view::npos ? std::string_view{} : phrase.substr(space + 1);
    }
    return count;
}

// Puts the short form in place of the count words from at.
void abbreviate(Words& words, std::size_t at, std::size_t count, std::string_view shortForm) {
    std::size_t after = at;
    for (std::size_t k = 0; k < count; ++k) {
        words.length -= words.text[after].size() + (k > 0 ? 1 : 0);  // a word, and the space before it
        after = words.next[after];
    }
    words.text[at] = std::string(shortForm);
    words.length += shortForm.size();
    words.next[at] = after;
}

}  // namespace

std::span<const Abbreviation> abbreviations() { return Abbreviations; }

std::string normaliseName(std::string_view cp437) {
    std::string out(cp437);
    normaliseNameInPlace(out);
    return out;
}

void normaliseNameInPlace(std::string& cp437) { cp437.resize(normaliseNameInPlace(cp437.data(), cp437.size())); }

std::size_t normaliseNameInPlace(char* cp437, std::size_t length) {
    std::string_view name(cp437, length);
    // Most names have no space to take out.
    if (name.empty() || (name.front() != ' ' && name.back() != ' ' && name.find("  ") == std::string_view::npos)) {
        raiseToCapitals(cp437, length);
        return length;
    }
    // The name only gets shorter, so it is written over itself.
    char* to = cp437;
    bool pendingSpace = false;
    for (std::size_t k = 0; k < length; ++k) {
        const char ch = cp437[k];
        if (ch == ' ') {
            pendingSpace = to != cp437;
            continue;
        }
        if (pendingSpace) *to++ = ' ';
        pendingSpace = false;
        *to++ = ch;
    }
    const auto shortened = static_cast<std::size_t>(to - cp437);
    raiseToCapitals(cp437, shortened);
    return shortened;
}

bool appendNormalisedName(std::string_view utf8, std::string& out, std::string& problem) {
    // Most names are printable ASCII with single spaces between words and
    // none at either end: the same in code page 437 and normalised once
    // raised, which is done as they are copied.
    const std::size_t at = out.size();
    out.resize(at + utf8.size());
    char* to = out.data() + at;
    // One look-up a byte, without a branch: other gets Odd from a byte that
    // is not printable ASCII, and Space from a space after a space.
    constexpr std::uint8_t Odd = 1, Space = 2;
    static constexpr auto Kinds = [] {
        std::array<std::uint8_t, 256> kinds{};
        for (int byte = 0; byte < 256; ++byte)
            kinds[static_cast<std::size_t>(byte)] = byte < 0x20 || byte >= 0x7F ? Odd : byte == ' ' ? Space : 0;
        return kinds;
    }();
    static constexpr auto Raised = [] {
        std::array<char, 256> raised{};
        for (int byte = 0; byte < 256; ++byte)
            raised[static_cast<std::size_t>(byte)] =
                static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
        return raised;
    }();
    unsigned other = utf8.empty() || utf8.front() == ' ' || utf8.back() == ' ';
    unsigned previous = 0;
    for (std::size_t k = 0; k < utf8.size(); ++k) {
        const auto byte = static_cast<unsigned char>(utf8[k]);
        const unsigned kind = Kinds[byte];
        other |= kind & (previous | Odd);
        previous = kind;
        to[k] = Raised[byte];
    }
    if (!other) return true;
    out.resize(at);
    if (!appendCp437(utf8, out, problem)) return false;
    out.resize(at + normaliseNameInPlace(out.data() + at, out.size() - at));
    return true;
}

std::string shortenName(const std::string& name) {
    if (name.size() <= NameWidth) return name;
    Words words;
    words.text = splitWords(name);
    words.length = name.size();
    for (std::size_t k = 0; k < words.text.size(); ++k) words.next.push_back(k + 1);
    // Every word is tried once against the table, which makes this linear in
    // the name's length. From the last word back: the words that name the
    // kind of place (SPRINGS, JUNCTION, CENTER) come last and say least, the
    // name proper comes first. A word taken into a phrase is gone from the
    // list, and the words before the phrase are tried as before.
    for (std::size_t at = words.text.size(); at-- > 0 && words.length > NameWidth;) {
        for (const Abbreviation& abbreviation : Abbreviations) {
            if (std::size_t count = matchPhrase(words, at, abbreviation.words)) {
                abbreviate(words, at, count, abbreviation.shortForm);
                break;
            }
        }
    }
    std::string shortened;
    for (std::size_t k = 0; k < words.text.size(); k = words.next[k]) {
        if (k > 0) shortened += ' ';
        shortened += words.text[k];
        if (shortened.size() > NameWidth) break;
    }
    if (shortened.size() > NameWidth) shortened.resize(NameWidth);
    // A cut that ends on a space would leave a trailing space the reader trims away.
    while (!shortened.empty() && shortened.back() == ' ') shortened.pop_back();
    return shortened;
}

}  // namespace keru
