// The faults build and diff find in a list, said on standard error. A list
// with thousands of bad lines (a binary file, the wrong file) would bury the
// first faults, which say what is wrong, under the rest: the first
// MaxFaultsListed are listed, then how many more there were.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "echo.h"
#include "messages.h"

namespace keru {

inline constexpr std::size_t MaxFaultsListed = 100;

// The faults of a list as they are said: the MaxFaultsListed that come first
// in line order (of faults on one line, the one found first), and how many
// there are in all. Only those listed are kept, so that a list of millions of
// bad lines costs no more memory than one of a hundred.
class Faults {
public:
    // A fault that no line of the list has, after every fault that has one.
    static constexpr int AfterEveryLine = INT_MAX;

    // Whether a fault on line would be kept: when not, it need not be made,
    // only counted with skip.
    bool kept(int line) const {
        return kept_.size() < MaxFaultsListed || Key{line, found_} < kept_.front().key;
    }
    void skip() { ++found_; }
    void add(int line, std::string what) {
        const Key key{line, found_++};
        if (kept_.size() == MaxFaultsListed) {
            if (!(key < kept_.front().key)) return;
            std::pop_heap(kept_.begin(), kept_.end(), earlier);
            kept_.pop_back();
        }
        kept_.push_back({key, std::move(what)});
        std::push_heap(kept_.begin(), kept_.end(), earlier);
    }

    bool empty() const { return found_ == 0; }
    std::size_t size() const { return static_cast<std::size_t>(found_); }
    // The faults kept, in line order.
    std::vector<std::string> listed() const {
        std::vector<Fault> inOrder = kept_;
        std::sort(inOrder.begin(), inOrder.end(), earlier);
        std::vector<std::string> texts;
        texts.reserve(inOrder.size());
        for (Fault& fault : inOrder) texts.push_back(std::move(fault.text));
        return texts;
    }

private:
    using Key = std::pair<int, std::uint64_t>;  // line, then the order found
    struct Fault {
        Key key;
        std::string text;
    };
    // Kept as a heap whose top is the fault kept that comes last.
    static bool earlier(const Fault& a, const Fault& b) { return a.key < b.key; }

    std::vector<Fault> kept_;
    std::uint64_t found_ = 0;
};

// Says the faults listed, each a line; a line "keru: FILE: N more fault(s)
// not listed" stands for the rest.
inline void sayFaults(const Faults& faults, std::string_view file) {
    const std::vector<std::string> listed = faults.listed();
    for (const std::string& fault : listed) sayLine(fault);
    if (faults.size() > listed.size())
        sayLine("keru: " + echoed(file) + ": " + std::to_string(faults.size() - listed.size()) +
                " more fault(s) not listed");
}

}  // namespace keru
