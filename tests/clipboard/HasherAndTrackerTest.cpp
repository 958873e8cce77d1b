#include "clipboard/ContentHasher.h"
#include "clipboard/OwnWriteTracker.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(ContentHasherTest, HashesUtf8AsLowerCaseHex)
{
    EXPECT_EQ(ContentHasher::sha256(QByteArray()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ContentHasher::sha256(QStringLiteral("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Text and bytes agree on the UTF-8 form.
    EXPECT_EQ(ContentHasher::sha256(QStringLiteral("é")),
              ContentHasher::sha256(QByteArray("\xc3\xa9")));
}

TEST(OwnWriteTrackerTest, ConsumesOnlyAMatchingPendingCount)
{
    OwnWriteTracker tracker;
    EXPECT_FALSE(tracker.consumeIfMatches(5));
    tracker.markOwnWrite(5);
    EXPECT_FALSE(tracker.consumeIfMatches(7)); // another application wrote after us
    EXPECT_TRUE(tracker.consumeIfMatches(5));  // the stale value was kept until now
    EXPECT_FALSE(tracker.consumeIfMatches(5)); // and is gone once consumed
    // Two writes before the monitor looked: the display keeps both changes, and both are ours.
    tracker.markOwnWrite(8);
    tracker.markOwnWrite(9);
    EXPECT_TRUE(tracker.consumeIfMatches(8));
    EXPECT_FALSE(tracker.consumeIfMatches(8));
    EXPECT_TRUE(tracker.consumeIfMatches(9));
    EXPECT_FALSE(tracker.consumeIfMatches(9));
}

} // namespace
} // namespace tolvi
