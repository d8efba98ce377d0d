#include "csv.h"

namespace keru {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    }

    bool done() const { return at_ >= text_.size(); }
    int line() const { return line_; }

    // Reads one record from the current position; false (with what) when its
    // quoting is broken, after skipping to the next line.
    bool record(std::vector<std::string>& fields, std::string& what) {
        fields.clear();
        for (;;) {
            std::string field;
            if (peek() == '"') {
                if (!quoted(field, what)) {
                    skipLine();
                    return false;
                }
            } else {
                while (!done() && peek() != ',' && !atLineEnd()) {
                    if (peek() == '"') {
                        what = "quote inside an unquoted field";
                        skipLine();
                        return false;
                    }
                    field += text_[at_++];
                }
            }
            fields.push_back(std::move(field));
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (done() || atLineEnd()) {
                endLine();
                return true;
            }
            what = "text after a closing quote";
            skipLine();
            return false;
        }
    }

private:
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
            field += ch;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
};

bool blank(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0].empty(); }

}  // namespace

std::vector<CsvRecord> readCsv(std::string_view text, std::vector<CsvProblem>& problems) {
    std::vector<CsvRecord> records;
    Reader reader(text);
    while (!reader.done()) {
        int line = reader.line();
        CsvRecord record{line, {}};
        std::string what;
        if (!reader.record(record.fields, what)) {
            problems.push_back({line, what});
        } else if (!blank(record.fields)) {
            records.push_back(std::move(record));
        }
    }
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
