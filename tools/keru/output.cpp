#include "output.h"

#include "cp437.h"
#include "csv.h"
#include "geo_file.h"
#include "postal/data_format.h"

namespace keru {
namespace {

OutputOptions options;
const geo::File* longFile = nullptr;  // zip --long
std::string longMismatch;
std::size_t longMissing = 0;

constexpr char32_t Replacement = 0xFFFD;

// The next character of text at at, moving at past it: a well-formed UTF-8
// sequence (no overlong form, no surrogate, nothing above U+10FFFF), else
// Replacement for the one byte.
char32_t nextCharacter(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(at);
    int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                 : lead >= 0xF0 && lead <= 0xF4                 ? 4
                                                                : 0;
    if (length == 1) return text[at++];
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return Replacement;
    }
    char32_t cp = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            ++at;
            return Replacement;
        }
        cp = (cp << 6) | (byte(at + k) & 0x3F);
    }
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < Least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++at;
        return Replacement;
    }
    at += static_cast<std::size_t>(length);
    return cp;
}

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string zipDigits(std::int32_t zip) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(zip));
    return digits;
}

void printLine(std::FILE* out, const std::string& row) {
    std::fputs(row.c_str(), out);
    std::fputc('\n', out);
}

}  // namespace

void setOutputOptions(const OutputOptions& chosen) { options = chosen; }

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        char32_t cp = nextCharacter(text, at);
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (isControl(cp)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
            out += escaped;
        } else {
            appendUtf8(out, cp);
        }
    }
    return out + "\"";
}

std::string csvEcho(std::string_view text) {
    std::string safe;
    for (std::size_t at = 0; at < text.size();) {
        char32_t cp = nextCharacter(text, at);
        appendUtf8(safe, isControl(cp) ? Replacement : cp);
    }
    return csvField(safe);
}

namespace {

// What --long adds to a ZIP code's row: ,COUNTY,LATITUDE,LONGITUDE or the
// three JSON members, empty or null where keru.geo has none.
std::string longFields(std::int32_t zip) {
    geo::Record record{};
    bool held = zip >= 0 && longFile->find(static_cast<std::uint32_t>(zip), record);
    std::string county(held ? longFile->county(record) : std::string_view());
    bool located = held && record.located();
    if (!held) {
        ++longMissing;
        std::fprintf(stderr, "keru: %s: %s\n", zipDigits(zip).c_str(), longMismatch.c_str());
    } else if (!located) {
        std::fprintf(stderr, "keru: %s: has no coordinates\n", zipDigits(zip).c_str());
    }
    std::string latitude = located ? geo::degreesText(record.latitude) : std::string();
    std::string longitude = located ? geo::degreesText(record.longitude) : std::string();
    std::string fields;
    if (!options.json) {
        fields.append(",").append(csvField(county)).append(",").append(latitude).append(",").append(longitude);
        return fields;
    }
    fields.append(",\"county\":").append(county.empty() ? std::string("null") : jsonString(county));
    fields.append(",\"latitude\":").append(located ? latitude : "null");
    fields.append(",\"longitude\":").append(located ? longitude : "null");
    return fields;
}

}  // namespace

void setLongRows(const geo::File* file, const std::string& mismatch) {
    longFile = file;
    longMismatch = mismatch;
    longMissing = 0;
}

std::size_t longRowsMissing() { return longMissing; }

const char* csvHeader() { return longFile ? "zip,city,state,county,latitude,longitude" : "zip,city,state"; }

namespace {

// The empty fields of a row's city, state and, with --long, the rest.
const char* emptyFields() { return longFile ? ",,,,," : ",,"; }

}  // namespace

std::string resultRow(std::int32_t zip, const char* cityRecord) {
    std::string name(cityRecord + havrel::CityStateBytes, havrel::CityNameBytes);
    name.erase(name.find_last_not_of(' ') + 1);
    // toUtf8 already gives U+FFFD for a control byte of a damaged file; the
    // escaping below is what keeps quotes and backslashes in their place.
    std::string city = toUtf8(name);
    std::string state = toUtf8(std::string_view(cityRecord, havrel::CityStateBytes));
    std::string more = longFile ? longFields(zip) : std::string();
    if (!options.json) return zipDigits(zip) + "," + csvField(city) + "," + csvField(state) + more;
    return "{\"zip\":\"" + zipDigits(zip) + "\",\"city\":" + jsonString(city) + ",\"state\":" + jsonString(state) +
           more + "}";
}

bool keepZipMiss(bool found, std::FILE* out, std::string_view zip) {
    if (found || !options.keepMisses) return found;
    printLine(out, options.json ? "{\"zip\":" + jsonString(zip) + ",\"found\":false}" : csvEcho(zip) + emptyFields());
    return found;
}

bool keepCityMiss(bool found, std::FILE* out, std::string_view state, std::string_view prefix) {
    if (found || !options.keepMisses) return found;
    printLine(out, options.json ? "{\"city\":" + jsonString(prefix) + ",\"state\":" + jsonString(state) +
                                      ",\"found\":false}"
                                : "," + csvEcho(prefix) + "," + csvEcho(state));
    return found;
}

void keepBlank(std::FILE* out) {
    if (options.keepMisses) printLine(out, options.json ? "{\"found\":false}" : emptyFields());
}

}  // namespace keru
