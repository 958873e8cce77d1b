/*
 * Tests the small application icon view, which looks up an icon through an ApplicationIconSource
 * off the calling thread and keeps found icons in a shared AppIconCache. The fake source answers
 * two known ids with solid 32×32 squares and anything else with nothing, and counts every lookup.
 * When holdLookups is set, each lookup blocks on a semaphore until the test releases it, which
 * lets tests change the identifier while an answer is still pending. TearDown releases every held
 * lookup and waits for the global thread pool before the source and cache are destroyed.
 */
#include "DesignSystem/TolviAppIconView.h"
#include "platform/ApplicationIconSource.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace tolvi {
namespace {

// Icons of a few made-up applications, each a plain square of its own colour. A lookup can
// be held back until the test releases it.
class FakeIconSource final : public ApplicationIconSource
{
public:
    std::optional<QImage> iconForApplication(const QString &desktopId) const override
    {
        // The count is taken before the gate, so a lookup that is still held already counts.
        ++lookups;
        if (holdLookups)
            gate.acquire();
        QColor colour;
        if (desktopId == QLatin1String("org.example.Red"))
            colour = Qt::red;
        else if (desktopId == QLatin1String("org.example.Blue"))
            colour = Qt::blue;
        else
            return std::nullopt;
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    }

    // The counter is atomic because pool threads write it while the test thread reads it.
    mutable std::atomic<int> lookups = 0;
    std::atomic<bool> holdLookups = false;
    // The semaphore is mutable because iconForApplication is const.
    mutable QSemaphore gate;
};

class AppIconView : public ::testing::Test
{
protected:
    std::unique_ptr<TolviAppIconView> makeView(std::optional<QString> id)
    {
        auto view = std::make_unique<TolviAppIconView>(std::move(id), 14, source, cache);
        return view;
    }
    // A lookup still on the thread pool reads the source and cache: it ends before they go.
    void TearDown() override
    {
        source.holdLookups = false;
        // 64 permits are more than any test starts, so no held lookup stays blocked.
        source.gate.release(64);
        QThreadPool::globalInstance()->waitForDone();
    }

    FakeIconSource source;
    AppIconCache cache;
};

const QString red = QStringLiteral("org.example.Red");
const QString blue = QStringLiteral("org.example.Blue");

TEST_F(AppIconView, ShowsTheFoundIconAndKeepsItsSquareWhileThereIsNone)
{
    auto view = makeView(red);
    EXPECT_EQ(view->size(), QSize(14, 14));
    // The lookup is asynchronous, so a new view starts empty at its fixed 14×14 size.
    EXPECT_TRUE(view->icon().isNull());
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->icon().isNull(); }));
    EXPECT_EQ(view->icon().pixelColor(0, 0), QColor(Qt::red));
    // Pixel (7, 7) of the grab lies at the centre of the 14×14 view.
    EXPECT_EQ(view->grab().toImage().pixelColor(7, 7), QColor(Qt::red));
}

TEST_F(AppIconView, NoIdentifierShowsAnEmptySquareWithoutALookup)
{
    auto view = makeView(std::nullopt);
    view->show();
    QTest::qWait(50);
    EXPECT_EQ(source.lookups, 0);
    EXPECT_TRUE(view->icon().isNull());
    EXPECT_EQ(view->size(), QSize(14, 14));
}

TEST_F(AppIconView, FoundIconsComeFromTheCacheButMissesAreLookedUpEveryTime)
{
    auto first = makeView(red);
    first->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->icon().isNull(); }));
    auto second = makeView(red);
    second->show();
    // The second view takes the icon from the cache at once, so the lookup count stays at 1.
    EXPECT_FALSE(second->icon().isNull()); // at once, from the cache
    EXPECT_EQ(source.lookups, 1);

    for (int i = 0; i < 2; ++i) {
        auto missing = makeView(QStringLiteral("org.example.NotInstalled"));
        missing->show();
        // Each view for the missing id triggers a fresh lookup, so the count goes to 2 and then 3.
        // Misses are never cached.
        ASSERT_TRUE(QTest::qWaitFor([&] { return source.lookups == 2 + i; }));
    }
    EXPECT_FALSE(cache.find(QStringLiteral("org.example.NotInstalled")).has_value());
}

TEST_F(AppIconView, ANewIdentifierKeepsTheOldIconUntilItsOwnArrivesAndNoneClearsIt)
{
    auto view = makeView(red);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->icon().isNull(); }));

    source.holdLookups = true;
    view->setBundleID(blue);
    QTest::qWait(30);
    // While the lookup for blue is held, the view keeps showing red rather than going blank.
    EXPECT_EQ(view->icon().pixelColor(0, 0), QColor(Qt::red));
    source.gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->icon().pixelColor(0, 0) == QColor(Qt::blue); }));

    view->setBundleID(std::nullopt);
    // Clearing the identifier empties the icon at once, with no lookup.
    EXPECT_TRUE(view->icon().isNull());
}

TEST_F(AppIconView, ALateAnswerForAnEarlierIdentifierIsCachedButNotShown)
{
    source.holdLookups = true;
    auto view = makeView(red);
    view->show();
    // The identifier is cleared while the red lookup is still blocked on the gate.
    view->setBundleID(std::nullopt);
    source.gate.release();
    // The late answer still goes into the cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.find(red).has_value(); }));
    QTest::qWait(30);
    // The view does not show the late answer because its identifier has since changed.
    EXPECT_TRUE(view->icon().isNull());
}

} // namespace
} // namespace tolvi
