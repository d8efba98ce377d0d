#include "spelling.h"

#include <algorithm>

#include "console/cp437.h"
#include "names.h"

namespace keru {
namespace {

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

// Builds the spellings word by word: at each word, the word as typed, then
// each table entry that fits there in either direction.
struct Speller {
    std::vector<std::string> words;
    bool lastUnfinished;  // the text does not end in a space
    std::vector<std::string> spellings;

    void emit(const std::vector<std::string>& spelled, bool endsWord) {
        if (spellings.size() >= MaxSpellings) return;
        std::string text = joinWords(spelled);
        if (endsWord && !text.empty()) text += ' ';
        if (std::find(spellings.begin(), spellings.end(), text) == spellings.end()) spellings.push_back(text);
    }

    void spell(std::size_t at, std::vector<std::string> spelled) {
        if (spellings.size() >= MaxSpellings) return;
        if (at == words.size()) {
            emit(spelled, !lastUnfinished);
            return;
        }
        bool last = at + 1 == words.size();
        spelled.push_back(words[at]);
        spell(at + 1, spelled);
        spelled.pop_back();
        for (const Abbreviation& abbreviation : abbreviations()) {
            shortenHere(at, spelled, abbreviation);
            // The short form typed: the long one instead.
            if (words[at] != abbreviation.shortForm) continue;
            std::vector<std::string> longer = spelled;
            for (std::string& word : splitWords(abbreviation.words)) longer.push_back(word);
            if (last && lastUnfinished)
                emit(longer, false);
            else
                spell(at + 1, longer);
        }
    }

    // The long form typed from word at, whole or (at the end) begun: the
    // short form instead.
    void shortenHere(std::size_t at, std::vector<std::string> spelled, const Abbreviation& abbreviation) {
        std::vector<std::string> phrase = splitWords(abbreviation.words);
        std::size_t typedLetters = 0;
        for (std::size_t k = 0; k < phrase.size(); ++k) {
            std::size_t word = at + k;
            if (word == words.size()) break;  // the text ends inside the phrase
            bool unfinished = word + 1 == words.size() && lastUnfinished;
            if (unfinished ? !phrase[k].starts_with(words[word]) : phrase[k] != words[word]) return;
            typedLetters += words[word].size();
            if (unfinished && (k + 1 < phrase.size() || words[word] != phrase[k])) {
                if (typedLetters < 2) return;
                spelled.emplace_back(abbreviation.shortForm);
                emit(spelled, true);
                return;
            }
        }
        spelled.emplace_back(abbreviation.shortForm);
        std::size_t next = at + phrase.size();
        if (next < words.size()) {
            spell(next, spelled);
        } else if (next == words.size()) {
            emit(spelled, true);  // the whole long form, finished or not: the short one as a word
        } else if (typedLetters >= 2) {
            emit(spelled, true);  // the text ends, after a space, inside the phrase
        }
    }
};

bool accentedLetter(std::uint8_t byte) {
    char32_t cp = havrel::console::cp437ToUnicode(byte);
    // The Latin-1 letters with a diacritic; not the ligatures Æ æ nor ß.
    return cp >= 0xC0 && cp <= 0xFF && cp != 0xC6 && cp != 0xE6 && cp != 0xD7 && cp != 0xF7 && cp != 0xDF;
}

bool isShortForm(std::string_view word) {
    if (word.empty()) return false;
    for (const Abbreviation& abbreviation : abbreviations())
        if (abbreviation.shortForm == word) return true;
    return false;
}

// ST. LOUIS, FT. WORTH, MT.VERNON: a period after a short form ends the
// word as a blank does (ST LOUIS, FT WORTH, MT VERNON), which is how names
// are stored. Any other period is kept.
std::string withoutAbbreviationPeriods(std::string_view typed) {
    std::string out;
    for (std::size_t at = 0; at < typed.size();) {
        std::size_t end = typed.find_first_of(" .", at);
        if (end == std::string_view::npos) {
            out.append(typed.substr(at));
            break;
        }
        std::string_view word = typed.substr(at, end - at);
        out.append(word);
        if (typed[end] != '.' || !isShortForm(word))
            out += typed[end];
        else if (end + 1 == typed.size() || typed[end + 1] != ' ')
            out += ' ';
        at = end + 1;
    }
    return out;
}

}  // namespace

std::vector<std::string> spellingsOf(std::string_view typed) {
    if (typed.size() > MaxSpelledLength) return {std::string(typed)};
    const std::string words = withoutAbbreviationPeriods(typed);
    Speller speller{splitWords(words), words.empty() || words.back() != ' ', {}};
    speller.spellings.emplace_back(typed);  // as typed, spaces and all, as the form's search takes it
    speller.spell(0, {});
    return speller.spellings;
}

std::string plainLetters(std::string_view cp437) {
    std::string out(cp437);
    for (char& ch : out) {
        auto byte = static_cast<std::uint8_t>(ch);
        if (byte < 0x80 || !accentedLetter(byte)) continue;
        char plain = havrel::console::cp437ToAscii(byte).ascii;
        if (plain >= 'a' && plain <= 'z') plain = static_cast<char>(plain - ('a' - 'A'));
        if (plain >= 'A' && plain <= 'Z') ch = plain;
    }
    return out;
}

ForgivingPrefix forgivingPrefix(std::string_view typed) {
    ForgivingPrefix prefix;
    for (std::string spelling : spellingsOf(typed)) {
        // Too long for a stored name: looked up as the file would store it.
        if (spelling.size() > NameWidth && normaliseName(spelling).size() > NameWidth)
            spelling = shortenName(normaliseName(spelling));
        std::string plain = plainLetters(spelling);
        if (std::find(prefix.spellings.begin(), prefix.spellings.end(), plain) == prefix.spellings.end())
            prefix.spellings.push_back(plain);
    }
    return prefix;
}

bool matchesForgivingly(const ForgivingPrefix& prefix, std::string_view storedName) {
    std::string name = plainLetters(storedName.substr(0, storedName.find_last_not_of(' ') + 1)) + ' ';
    return std::any_of(prefix.spellings.begin(), prefix.spellings.end(),
                       [&](const std::string& spelling) { return name.starts_with(spelling); });
}

}  // namespace keru
