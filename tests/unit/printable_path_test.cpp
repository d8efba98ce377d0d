// Paths repeated in a message: nothing of a directory's name may reach the
// terminal as a control sequence.
#include <gtest/gtest.h>

#include <string>

#include "postal/printable_path.h"

namespace havrel {
namespace {

std::string printed(const std::string& path, std::size_t capacity = PrintablePathSize) {
    static char out[PrintablePathSize];
    printablePath(path.c_str(), out, capacity);
    return out;
}

TEST(PrintablePath, ControlBytesAndBrokenUtf8AreWrittenOut) {
    struct Case {
        std::string path;
        std::string shown;
    };
    const Case cases[] = {
        {"/usr/share/havrel/keru.dat", "/usr/share/havrel/keru.dat"},
        {"/tmp/x\x1b]0;title\x07y/keru.dat", "/tmp/x\\x1b]0;title\\x07y/keru.dat"},
        {"/a\nb\rc\td\x7f", "/a\\x0ab\\x0dc\\x09d\\x7f"},
        {"C:\\DOS\\keru.dat", "C:\\\\DOS\\\\keru.dat"},
        {"/home/jos\xc3\xa9/\xe2\x82\xac", "/home/jos\xc3\xa9/\xe2\x82\xac"},   // é and the euro sign stay
        {"/x\xc2\x9b" "31m", "/x\\xc2\\x9b31m"},                              // C1 CSI, in UTF-8
        {"/x\x9b" "31m\xe9", "/x\\x9b31m\\xe9"},                                // bytes that are no UTF-8
        {"/x\xc3" "a\xe2\x82", "/x\\xc3a\\xe2\\x82"},                           // characters cut short
        {"/x\xc0\xaf\xed\xa0\x80", "/x\\xc0\\xaf\\xed\\xa0\\x80"},              // overlong, surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(printed(c.path), c.shown) << c.shown;
}

TEST(PrintablePath, TextThatWouldNotFitIsCutAtAWholeCharacter) {
    EXPECT_EQ(printed("/abc", 4), "/ab");
    EXPECT_EQ(printed("/\x1b", 5), "/");           // \x1b needs four more and the zero
    EXPECT_EQ(printed("/\x1b", 6), "/\\x1b");
    EXPECT_EQ(printed("/\xc3\xa9", 3), "/");       // é is two bytes
    EXPECT_EQ(printed(std::string(4096, '\x01')).size(), 4u * 4096);
}

}  // namespace
}  // namespace havrel
