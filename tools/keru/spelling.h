// keru city's forgiving match of a typed city prefix: either spelling of
// the words the postal service abbreviates (SAINT or ST, MOUNT or MT, NORTH
// or N, ... as keru build abbreviates them), and letters with or without
// accents (PEÑA and PENA). The form's own search knows none of this; keru
// uses it only when asked for a city, after the form's search.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keru {

// The spellings a typed prefix (code page 437, in capitals) may stand for,
// the prefix as typed first. Each complete word of the table, in either
// form, is tried in both: SAINT P gives ST P, ST P gives SAINT P. The last
// word may be unfinished: typed as a whole short form it also stands for
// the long one as a prefix (ST gives SAINT, which finds SAINTE too); typed
// as the whole or (two letters or more) the start of a long form it stands
// for the short form as a whole word (SAINT gives "ST ", MOUN gives "MT ",
// "MTN " and "MTNS "). A trailing space in a spelling marks the end of a
// word. At most MaxSpellings spellings; a prefix longer than
// MaxSpelledLength is taken only as typed. A period after a short form
// (ST. FT. MT.) ends the word as a blank would: ST. LOUIS is ST LOUIS.
inline constexpr std::size_t MaxSpellings = 64;
inline constexpr std::size_t MaxSpelledLength = 100;
std::vector<std::string> spellingsOf(std::string_view typed);

// Code page 437 with the accented letters (Ñ, é, Ü, ...) as their plain
// capitals; every other byte as it is.
std::string plainLetters(std::string_view cp437);

// A typed prefix ready to be compared with many stored names.
struct ForgivingPrefix {
    std::vector<std::string> spellings;  // plain letters; a trailing space ends a word
};
ForgivingPrefix forgivingPrefix(std::string_view typed);

// Whether a stored name (code page 437, trailing blanks allowed) begins with
// one of the spellings, accents aside.
bool matchesForgivingly(const ForgivingPrefix& prefix, std::string_view storedName);

}  // namespace keru
