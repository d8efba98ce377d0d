// City names as the data file stores them: capitals, single spaces, and at
// most 18 characters, long names shortened the way the postal service
// abbreviates them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace keru {

inline constexpr std::size_t NameWidth = 18;

struct Abbreviation {
    std::string_view words;  // one word or several, in capitals
    std::string_view shortForm;
};

// The postal service's abbreviations of the words that place names are made
// of, as shortenName applies them (keru city also reads them to forgive
// either spelling). Where an entry is a phrase that begins with another's
// word, the phrase comes first: the first entry that matches is used.
std::span<const Abbreviation> abbreviations();

// Trims spaces at both ends, makes every run of spaces one space and raises
// the letters to capitals (code page 437 bytes in and out).
std::string normaliseName(std::string_view cp437);
void normaliseNameInPlace(std::string& cp437);  // the same, in place
// The same over length bytes at cp437, written over them; gives the new length.
std::size_t normaliseNameInPlace(char* cp437, std::size_t length);

// A name as a row of a ZIP list gives it (UTF-8), in code page 437 and
// normalised, added to the end of out (which utf8 must not be part of);
// false with why in problem if it does not convert (out may then hold part
// of it).
bool appendNormalisedName(std::string_view utf8, std::string& out, std::string& problem);

// A normalised name fitted into NameWidth: a name that already fits is kept.
// A longer one has its words abbreviated one at a time, from the last word
// back, until it fits (NORTH to N, SAINT to ST, SPRINGS to SPGS, ...), and
// is then cut to NameWidth if it still does not fit.
std::string shortenName(const std::string& name);

}  // namespace keru
