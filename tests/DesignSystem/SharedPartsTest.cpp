#include "DesignSystem/Divider.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/SymbolView.h"
#include "DesignSystem/TolviSystemColors.h"
#include "ThemedWidgetFixture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tolvi::test {
namespace {

using SharedPartsTest = ThemedWidgetTest;

const QColor hostColour(128, 128, 128);

// The glyph is drawn at its own size in the middle of a larger box, in the tint of the look
// in effect when it paints: a theme or appearance change needs no rebuild.
TEST_F(SharedPartsTest, ASymbolViewCentresItsGlyphInTheTintOfTheCurrentLook)
{
    auto host = makeHost(hostColour);
    auto *view = new SymbolView(QStringLiteral("checkmark.circle.fill"), 20,
                                TolviTheme::TextColor::secondary, *manager, host.get());
    EXPECT_EQ(view->size(), QSize(20, 20));
    view->setFixedSize(40, 40);
    host->resize(40, 40);
    for (const ThemedLook &look : galleryLooks) {
        SCOPED_TRACE(look.tag().toStdString());
        use(look);
        const QImage image = host->grab().toImage();
        const QColor tint = over(themed(TolviTheme::TextColor::secondary, look.dark), hostColour);
        EXPECT_TRUE(anyPixelNear(image, QRect(12, 12, 16, 16), tint));
        // The 10-pixel rim around the glyph stays untouched.
        for (const QPoint corner : {QPoint(5, 5), QPoint(34, 5), QPoint(5, 34), QPoint(34, 34)})
            EXPECT_EQ(image.pixelColor(corner), hostColour);
    }
}

TEST_F(SharedPartsTest, AQuietTintIsThePrimaryLabelColourAtItsOpacityInEitherAppearance)
{
    for (const bool dark : {false, true}) {
        appearance.setDark(dark);
        QCoreApplication::processEvents();
        EXPECT_EQ(ThemedTint::primaryLabel(0.3).resolve(*manager),
                  TolviSystemColors::primaryLabel(dark).withOpacity(0.3).toQColor());
        EXPECT_EQ(ThemedTint(TolviTheme::TextColor::primary).resolve(*manager),
                  themed(TolviTheme::TextColor::primary, dark));
    }
}

// A held-down button shows the glyph dimmed; it answers clicks and leaves the keyboard
// with the field beside it.
TEST_F(SharedPartsTest, ASymbolButtonDimsWhileHeldAndTakesNoFocus)
{
    auto host = makeHost(Qt::black);
    auto *button = new SymbolButton(QStringLiteral("xmark.circle.fill"), 14,
                                    TolviTheme::TextColor::primary, *manager, host.get());
    EXPECT_EQ(button->sizeHint(), QSize(18, 18));
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    button->resize(button->sizeHint());
    host->resize(18, 18);
    appearance.setDark(true);
    QCoreApplication::processEvents();
    const QColor primary = themed(TolviTheme::TextColor::primary, true);
    // The filled circle's left edge, clear of the cut-out cross.
    const QPoint solid(5, 9);
    EXPECT_TRUE(near(host->grab().toImage().pixelColor(solid), over(primary, Qt::black)));
    button->setDown(true);
    QColor dimmed = primary;
    dimmed.setAlphaF(primary.alphaF() * 0.6f);
    EXPECT_TRUE(near(host->grab().toImage().pixelColor(solid), over(dimmed, Qt::black)));

    button->setDown(false);
    EXPECT_TRUE(near(host->grab().toImage().pixelColor(solid), over(primary, Qt::black)));

    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    button->click();
    EXPECT_EQ(clicks, 1);
}

// A button made before its symbol is known (the view-style toggle) shows nothing until it
// is given one, then the glyph at once.
TEST_F(SharedPartsTest, ASymbolButtonShowsTheSymbolItIsGivenLater)
{
    use(galleryLooks[0]);
    auto host = makeHost(Qt::black);
    auto *button =
        new SymbolButton(QString(), 14, TolviTheme::TextColor::primary, *manager, host.get());
    button->resize(button->sizeHint());
    host->resize(18, 18);
    const QPoint solid(5, 9);
    EXPECT_EQ(host->grab().toImage().pixelColor(solid), QColor(Qt::black));
    button->setSymbol(QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(button->symbol(), QStringLiteral("xmark.circle.fill"));
    EXPECT_TRUE(near(host->grab().toImage().pixelColor(solid),
                     over(themed(TolviTheme::TextColor::primary, false), Qt::black)));
}

TEST_F(SharedPartsTest, ADividerIsOneHairlineAcrossTheRoomItIsGiven)
{
    auto host = makeHost(Qt::white);
    auto *layout = new QHBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *column = new QVBoxLayout;
    auto *across = new Divider(Qt::Horizontal, TolviTheme::Border::card, *manager);
    column->addWidget(across);
    column->addStretch();
    layout->addLayout(column, 1);
    auto *down = new Divider(Qt::Vertical, Divider::hairline, *manager);
    layout->addWidget(down);
    host->resize(60, 30);
    host->show();
    QCoreApplication::processEvents();

    EXPECT_EQ(across->height(), 1);
    EXPECT_EQ(across->width(), 59);
    EXPECT_EQ(down->width(), 1);
    EXPECT_EQ(down->height(), 30);
    const QImage image = host->grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(20, 0), over(across->color(), Qt::white)));
    EXPECT_EQ(image.pixelColor(20, 1), QColor(Qt::white));
    EXPECT_TRUE(near(image.pixelColor(59, 15), over(down->color(), Qt::white)));
    EXPECT_EQ(down->color(), ThemedTint::primaryLabel(0.12).resolve(*manager));
}

// The field on a card fills its rounded card in the theme's card colour; the bare one
// leaves what lies beneath it. Both keep the placeholder in the look in effect.
TEST_F(SharedPartsTest, ASearchFieldFillsItsCardOnlyWhenItHasOne)
{
    auto host = makeHost(hostColour);
    const SearchField::Look bare{QMargins(12, 4, 12, 4), 4,    13, QSize(15, 15), QFont(), 0.8, 13,
                                 QSize(16, 16),          false};
    SearchField::Look card = bare;
    card.onCard = true;
    auto *onCard = new SearchField(QStringLiteral("Filter"), card, *manager, host.get());
    auto *plain = new SearchField(QStringLiteral("Filter"), bare, *manager, host.get());
    onCard->setGeometry(0, 0, 200, 30);
    plain->setGeometry(0, 40, 200, 30);
    host->resize(200, 70);
    for (const ThemedLook &look : galleryLooks) {
        SCOPED_TRACE(look.tag().toStdString());
        use(look);
        const QImage image = host->grab().toImage();
        // In the left margin, clear of the rounded corners and of the magnifying glass.
        EXPECT_TRUE(near(image.pixelColor(6, 15),
                         over(themed(TolviTheme::Background::card, look.dark), hostColour)));
        EXPECT_EQ(image.pixelColor(6, 55), hostColour);
        QColor placeholder = themed(TolviTheme::TextColor::secondary, look.dark);
        placeholder.setAlphaF(placeholder.alphaF() * 0.8f);
        EXPECT_TRUE(near(plain->placeholderColor(), placeholder, 1));
    }
}

// Beside a badge as long as a Linux chord's name, in the history panel's 360-pixel column, the
// placeholder is drawn whole: a little smaller where the desktop's font is wide, never cut.
TEST_F(SharedPartsTest, ASearchPlaceholderBesideABadgeIsWhole)
{
    auto host = makeHost(hostColour);
    const SearchField::Look panel{QMargins(20, 16, 20, 16),
                                  12,
                                  15,
                                  QSize(15, 15),
                                  TolviTheme::systemFont(16),
                                  0.8,
                                  14,
                                  QSize(),
                                  false};
    auto *field =
        new SearchField(QStringLiteral("Search clipboard history"), panel, *manager, host.get());
    field->clearButton()->hide();
    auto *badge = new QLabel(QStringLiteral("Shift+Super+V"));
    badge->setFont(TolviTheme::systemFont(11, QFont::Medium));
    badge->setContentsMargins(6, 3, 6, 3);
    field->addTrailing(badge);
    host->resize(360, 60);
    field->setGeometry(0, 0, 360, 60);
    host->show();
    QCoreApplication::processEvents();
    const QFont font = field->placeholderFont();
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(field->lineEdit()->placeholderText()),
              field->placeholderRoom());
    EXPECT_GE(font.pixelSize(), 13);
    test::saveToGallery(host->grab(), QStringLiteral("search-placeholder-beside-badge"));
}

} // namespace
} // namespace tolvi::test
