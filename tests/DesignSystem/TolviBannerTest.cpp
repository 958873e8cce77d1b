/*
 * Tests the banner, a tinted box with a style symbol wrapped around a content widget, which can be
 * closed for good under a defaults key. addBanner builds a word-wrapped label in the theme's
 * primary text colour, wraps it in a TolviBanner that reads and writes the fixture's defaults, and
 * appends it to the host's vertical layout, creating the layout if needed. styleCases lists, for
 * each style, the tint, padding and symbol geometry that tolviBannerLook and the drawn result must
 * match. Closing a keyed banner stores true under its key, so any later banner with that key
 * starts dismissed, hidden and taking no space.
 */
#include "DesignSystem/TolviBanner.h"
#include "DesignSystem/TolviSystemColors.h"
#include "ThemedWidgetFixture.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace tolvi {
namespace {

using test::galleryLooks;

const QString usageKey = QStringLiteral("tolvi.banner.importTheme.usage");

class Banner : public test::ThemedWidgetTest
{
protected:
    TolviBanner *addBanner(QWidget &host, TolviBannerStyle style, std::optional<QString> key,
                           const QString &text = QStringLiteral("Paste a theme as JSON."))
    {
        auto *label = new QLabel(text);
        label->setWordWrap(true);
        QPalette palette = label->palette();
        // The text colour follows the manager's current appearance, so use() must run before
        // addBanner.
        palette.setColor(QPalette::WindowText,
                         themed(TolviTheme::TextColor::primary, manager->isDarkAppearance()));
        label->setPalette(palette);
        // The banner is owned by the host through Qt parenting, and it reads its key from the same
        // defaults the tests inspect.
        auto *banner = new TolviBanner(style, std::move(key), label, defaults, *manager, &host);
        // The first banner creates the host's layout, and later banners stack in it below the
        // first.
        if (!host.layout())
            new QVBoxLayout(&host);
        host.layout()->addWidget(banner);
        return banner;
    }
};

struct StyleCase
{
    TolviBannerStyle style;
    const char *name;
    TolviSystemColors::Named tint;
    // The same padding is used on all four sides.
    int padding;
    int symbolSize;
    // This offset is added below the top padding to place the symbol. For warning it is 0, and for
    // the other styles it is 1.
    int symbolTop;
};

const StyleCase styleCases[] = {
    {TolviBannerStyle::info, "info", TolviSystemColors::Named::blue, 12, 13, 1},
    {TolviBannerStyle::tip, "tip", TolviSystemColors::Named::yellow, 12, 13, 1},
    {TolviBannerStyle::warning, "warning", TolviSystemColors::Named::orange, 15, 16, 0},
    {TolviBannerStyle::error, "error", TolviSystemColors::Named::red, 12, 13, 1},
    {TolviBannerStyle::success, "success", TolviSystemColors::Named::green, 12, 13, 1},
};

TEST_F(Banner, EveryStyleDrawsItsTintedBoxAndSymbolInEachAppearance)
{
    for (const auto &look : galleryLooks) {
        use(look);
        for (const StyleCase &c : styleCases) {
            SCOPED_TRACE(look.tag().toStdString() + " " + c.name);
            const QColor window = themed(TolviTheme::Background::window, look.dark);
            auto host = test::makeHost(window);
            host->resize(360, 10);
            // Each style gets its own key by appending its name.
            TolviBanner *banner = addBanner(*host, c.style, usageKey + QLatin1String(c.name));
            // As a real layout does: the height the banner needs at the width it is given, not
            // the word-wrapped label's narrower two-line size hint.
            host->resize(360, host->hasHeightForWidth() ? host->heightForWidth(360)
                                                        : host->sizeHint().height());
            host->show();
            EXPECT_EQ(banner->layout()->contentsMargins(),
                      QMargins(c.padding, c.padding, c.padding, c.padding));

            const QImage image = banner->grab().toImage();
            test::saveToGallery(
                QPixmap::fromImage(image),
                QStringLiteral("banner-%1-%2").arg(QLatin1String(c.name), look.tag()));
            const TolviBannerLook expected = tolviBannerLook(c.style, look.dark);
            QColor tint = TolviSystemColors::named(c.tint, look.dark).toQColor();
            EXPECT_EQ(expected.tint, tint);
            EXPECT_EQ(expected.symbolSize, c.symbolSize);
            EXPECT_EQ(expected.symbolTopPadding, c.symbolTop);
            // Inside the box, beside the content: the tint at the style's opacity.
            tint.setAlphaF(float(expected.backgroundOpacity));
            EXPECT_TRUE(
                test::near(image.pixelColor(4, banner->height() / 2), test::over(tint, window)));
            // The symbol is drawn in its colour, in its place.
            const QRect symbolBox(c.padding, c.padding + c.symbolTop, c.symbolSize, c.symbolSize);
            // Thin outlines at 13 px are all antialiased edge, hence the wider tolerance.
            EXPECT_TRUE(test::anyPixelNear(image, symbolBox, expected.symbolColor, 40));
        }
    }
}

TEST_F(Banner, OnlyAKeyedBannerHasACloseButtonAtTheTopOfItsTrailingEnd)
{
    QWidget host;
    // Without a key a banner has no close button at all.
    TolviBanner *plain = addBanner(host, TolviBannerStyle::error, std::nullopt);
    TolviBanner *keyed = addBanner(host, TolviBannerStyle::info, usageKey,
                                   QStringLiteral("A long hint that wraps over several lines of "
                                                  "text, so the banner is much taller than its "
                                                  "close button and symbol."));
    // At 260 px wide the long text wraps over several lines, making the keyed banner tall.
    host.resize(260, 300);
    host.show();
    EXPECT_EQ(plain->closeButton(), nullptr);
    ASSERT_NE(keyed->closeButton(), nullptr);
    const QRect close = keyed->closeButton()->geometry();
    EXPECT_EQ(close.top(), 12);
    // geometry().right() is inclusive, so a button flush with a 12-px trailing padding ends at
    // width - 13.
    EXPECT_EQ(close.right(), keyed->width() - 12 - 1);
    // The banner is more than 40 px taller than the button, which shows the button is pinned to
    // the top rather than centred.
    EXPECT_GT(keyed->height(), close.height() + 40);
}

TEST_F(Banner, ClosingStoresTheFlagAndHidesThisAndEveryLaterBannerWithTheKey)
{
    QWidget host;
    TolviBanner *banner = addBanner(host, TolviBannerStyle::info, usageKey);
    host.show();
    ASSERT_TRUE(banner->isVisible());

    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    // The flag is written to defaults as soon as the banner is clicked.
    EXPECT_TRUE(defaults.boolValue(usageKey));
    EXPECT_TRUE(banner->isDismissed());
    // The banner's hiding is not checked straight after the click, only within 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !banner->isVisible(); }, 2000));

    QWidget later;
    TolviBanner *again = addBanner(later, TolviBannerStyle::info, usageKey);
    later.show();
    EXPECT_TRUE(again->isDismissed());
    EXPECT_FALSE(again->isVisible());
    // The layout's height is only its margins, so the dismissed banner takes no space.
    EXPECT_EQ(later.layout()->sizeHint().height(),
              later.layout()->contentsMargins().top() + later.layout()->contentsMargins().bottom());
}

TEST_F(Banner, AKeyThatIsAlreadyTrueDrawsNothingAndTakesNoSpace)
{
    // The key is set before the banner exists, so the banner starts dismissed.
    defaults.setBool(usageKey, true);
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *above = new QLabel(QStringLiteral("above"));
    layout->addWidget(above);
    TolviBanner *banner = addBanner(host, TolviBannerStyle::info, usageKey);
    auto *below = new QLabel(QStringLiteral("below"));
    layout->addWidget(below);
    host.show();
    EXPECT_FALSE(banner->isVisible());
    // With zero margins and spacing, the label below starts on the row right after the label
    // above, which shows the banner has no height.
    EXPECT_EQ(below->geometry().top(), above->geometry().bottom() + 1);
}

} // namespace
} // namespace tolvi
