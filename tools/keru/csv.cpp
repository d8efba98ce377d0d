#include "csv.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace keru {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    }

    bool done() const { return at_ >= text_.size(); }
    int line() const { return line_; }

    // Reads one record from the current position into fields; false (with
    // what) when its quoting is broken, after skipping to the next line. A
    // field with quotes is copied into owned, whose strings are reused, so
    // that a record costs no allocation unless it has a field longer than
    // those before.
    bool record(std::vector<std::string>& owned, std::vector<std::string_view>& fields, std::string& what) {
        if (plainLine(fields)) return true;
        std::size_t count = 0;
        tooLong_ = false;
        for (;;) {
            if (count == MaxCsvFields) {
                what = "more than " + std::to_string(MaxCsvFields) + " fields";
                skipLine();
                return false;
            }
            if (count == owned.size()) owned.emplace_back();
            std::string& field = owned[count++];
            field.clear();
            if (peek() == '"') {
                if (!quoted(field, what)) {
                    skipLine();
                    return false;
                }
            } else {
                // The field runs to the next comma, quote or line end.
                std::size_t end = at_;
                while (end < text_.size() && text_[end] != ',' && text_[end] != '"' && text_[end] != '\n') ++end;
                if (end > at_ && end < text_.size() && text_[end] == '\n' && text_[end - 1] == '\r') --end;
                std::string_view run = text_.substr(at_, end - at_);
                at_ = end;  // a carriage return not before a line feed stays in the field
                if (run.size() > MaxCsvField) {
                    tooLong_ = true;
                    run = run.substr(0, MaxCsvField);
                }
                field.assign(run);
                if (peek() == '"') {
                    what = "quote inside an unquoted field";
                    skipLine();
                    return false;
                }
            }
            if (tooLong_) {
                what = "a field longer than " + std::to_string(MaxCsvField) + " bytes";
                skipLine();
                return false;
            }
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (done() || atLineEnd()) {
                endLine();
                owned.resize(count);
                fields.assign(owned.begin(), owned.end());
                return true;
            }
            what = "text after a closing quote";
            skipLine();
            return false;
        }
    }

private:
    // Most lines hold no quote and no field too long: such a line is split at
    // its commas in one pass, its fields left where they are in text. Any
    // other line is left to record, which reads it byte by byte and says
    // what is wrong with it.
    bool plainLine(std::vector<std::string_view>& fields) {
        const char* const begin = text_.data() + at_;
        const char* const end = text_.data() + text_.size();
        fields.clear();
        const char* from = begin;
        const char* at = begin;
        for (;;) {
            at = nextSpecial(at, end);
            if (at == end || *at == '\n') break;
            if (*at == '"') return false;
            if (static_cast<std::size_t>(at - from) > MaxCsvField || fields.size() + 1 == MaxCsvFields) return false;
            fields.emplace_back(from, static_cast<std::size_t>(at - from));
            from = ++at;
        }
        const bool lineFeed = at != end;
        const char* last = at;
        if (lineFeed && at != begin && at[-1] == '\r') --last;  // a carriage return before the line feed
        if (static_cast<std::size_t>(last - from) > MaxCsvField) return false;
        fields.emplace_back(from, static_cast<std::size_t>(last - from));
        at_ += static_cast<std::size_t>(at - begin);
        if (lineFeed) {
            ++at_;
            ++line_;
        }
        return true;
    }

    // The first comma, quote or line feed from at, or end: eight bytes at a
    // time, the last few read into a word of zeros.
    static const char* nextSpecial(const char* at, const char* end) {
        constexpr std::uint64_t Ones = 0x0101010101010101;
        constexpr std::uint64_t Highs = 0x8080808080808080;
        // The high bit of each byte of word that is zero; exact for the
        // lowest such byte, which is the only one used.
        auto zeros = [](std::uint64_t word) { return (word - Ones) & ~word & Highs; };
        for (; at < end; at += 8) {
            std::uint64_t word = 0;
            if (end - at >= 8) std::memcpy(&word, at, 8);
            else std::memcpy(&word, at, static_cast<std::size_t>(end - at));
            if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
            const std::uint64_t found =
                zeros(word ^ (Ones * ',')) | zeros(word ^ (Ones * '"')) | zeros(word ^ (Ones * '\n'));
            if (found != 0) return std::min(end, at + std::countr_zero(found) / 8);
        }
        return end;
    }

    char peek() const { return done() ? '\0' : text_[at_]; }
    bool atLineEnd() const {
        return peek() == '\n' || (peek() == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n');
    }
    void endLine() {
        if (peek() == '\r') ++at_;
        if (peek() == '\n') {
            ++at_;
            ++line_;
        }
    }
    void skipLine() {
        while (!done() && !atLineEnd()) ++at_;
        endLine();
    }
    bool quoted(std::string& field, std::string& what) {
        int opened = line_;
        ++at_;
        for (;;) {
            if (done()) {
                what = "quoted field opened on line " + std::to_string(opened) + " is never closed";
                return false;
            }
            char ch = text_[at_++];
            if (ch == '"') {
                if (peek() != '"') return true;
                ++at_;
            } else if (ch == '\n') {
                ++line_;
            }
            append(field, ch);
        }
    }
    // Keeps at most MaxCsvField bytes of a field; one byte more marks it too long.
    void append(std::string& field, char ch) {
        if (field.size() < MaxCsvField) field += ch;
        else tooLong_ = true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
    bool tooLong_ = false;
};

bool blank(const std::vector<std::string_view>& fields) { return fields.size() == 1 && fields[0].empty(); }

}  // namespace

void forEachCsvRecord(std::string_view text, std::vector<CsvProblem>& problems,
                      const std::function<void(int line, const std::vector<std::string_view>& fields)>& take) {
    forEachCsvRecord(
        text, [&](int line, const std::string& what) { problems.push_back({line, what}); }, take);
}

void forEachCsvRecord(std::string_view text, const std::function<void(int line, const std::string& what)>& fault,
                      const std::function<void(int line, const std::vector<std::string_view>& fields)>& take) {
    Reader reader(text);
    std::vector<std::string> owned;
    std::vector<std::string_view> fields;
    std::string what;
    while (!reader.done()) {
        int line = reader.line();
        if (!reader.record(owned, fields, what)) {
            fault(line, what);
        } else if (!blank(fields)) {
            take(line, fields);
        }
    }
}

std::vector<CsvRecord> readCsv(std::string_view text, std::vector<CsvProblem>& problems) {
    std::vector<CsvRecord> records;
    forEachCsvRecord(text, problems, [&](int line, const std::vector<std::string_view>& fields) {
        records.push_back({line, std::vector<std::string>(fields.begin(), fields.end())});
    });
    return records;
}

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + '"';
}

}  // namespace keru
