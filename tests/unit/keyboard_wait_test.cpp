// When the key queue lets the form's polling loops sleep: only after four
// checks in a row that found nothing, and never while a key is queued.
#include <gtest/gtest.h>

#include "console/keyboard.h"

namespace havrel::console {
namespace {

int blockingPumps = 0;
int keyOnBlock = -1;  // a key the terminal "sends" while a pump blocks

void scriptedPump(int waitMs) {
    if (waitMs == 0) return;
    ++blockingPumps;
    if (keyOnBlock >= 0) pushKey(static_cast<std::uint8_t>(keyOnBlock));
}

class KeyboardWait : public ::testing::Test {
protected:
    void SetUp() override {
        clearKeys();
        blockingPumps = 0;
        keyOnBlock = -1;
        setBackend({nullptr, scriptedPump});
    }
    void TearDown() override {
        setBackend({});
        clearKeys();
    }
};

TEST_F(KeyboardWait, BlocksFromTheFourthEmptyCheckOn) {
    for (int i = 1; i < QuietChecks; ++i) EXPECT_FALSE(keyWaiting());
    EXPECT_EQ(blockingPumps, 0);
    EXPECT_FALSE(keyWaiting());
    EXPECT_EQ(blockingPumps, 1);
    EXPECT_FALSE(keyWaiting());
    EXPECT_EQ(blockingPumps, 2);
}

TEST_F(KeyboardWait, AKeyTakenStartsTheCountAgain) {
    for (int i = 0; i < QuietChecks; ++i) keyWaiting();
    ASSERT_EQ(blockingPumps, 1);
    keyOnBlock = 'A';
    EXPECT_TRUE(keyWaiting());  // the key came during the wait
    EXPECT_EQ(readKey(), 'A');
    keyOnBlock = -1;
    blockingPumps = 0;
    for (int i = 1; i < QuietChecks; ++i) EXPECT_FALSE(keyWaiting());
    EXPECT_EQ(blockingPumps, 0);
}

TEST_F(KeyboardWait, NeverBlocksWithAKeyQueued) {
    for (int i = 0; i < QuietChecks; ++i) keyWaiting();
    blockingPumps = 0;
    pushKey('1');
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(blockingPumps, 0);
}

TEST_F(KeyboardWait, OtherInputAlsoStartsTheCountAgain) {
    for (int i = 0; i < QuietChecks - 1; ++i) keyWaiting();
    inputTaken();  // a mouse change, say
    for (int i = 1; i < QuietChecks; ++i) EXPECT_FALSE(keyWaiting());
    EXPECT_EQ(blockingPumps, 0);
}

}  // namespace
}  // namespace havrel::console
