#include "DesignSystem/SymbolGlyphs.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// The names the shared views draw. Each must exist, fit its box, and leave something
// uncovered inside (a cut-out or an outline), else it would read as a plain blob.
TEST(SymbolGlyphs, EveryNamedSymbolIsDrawnInsideItsBoxInTheTint)
{
    const QStringList names = SymbolGlyphs::names();
    EXPECT_TRUE(names.contains(QStringLiteral("info.circle.fill")));
    for (const QString &symbol : names) {
        SCOPED_TRACE(symbol.toStdString());
        ASSERT_TRUE(SymbolGlyphs::contains(symbol));
        const QRectF bounds = SymbolGlyphs::path(symbol).boundingRect();
        EXPECT_GE(bounds.left(), 0);
        EXPECT_GE(bounds.top(), 0);
        EXPECT_LE(bounds.right(), SymbolGlyphs::unitBox);
        EXPECT_LE(bounds.bottom(), SymbolGlyphs::unitBox);
        EXPECT_GT(bounds.width(), 40);

        const QImage image = SymbolGlyphs::pixmap(symbol, 40, QColor(10, 200, 30)).toImage();
        int inked = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (image.pixelColor(x, y) == QColor(10, 200, 30))
                    ++inked;
        EXPECT_GT(inked, 40);
        EXPECT_LT(inked, 40 * 40 * 3 / 4);
    }
}

TEST(SymbolGlyphs, AnUnknownNameDrawsNothing)
{
    EXPECT_FALSE(SymbolGlyphs::contains(QStringLiteral("star.fill")));
    const QImage image = SymbolGlyphs::pixmap(QStringLiteral("star.fill"), 16, Qt::red).toImage();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
}

// A menu entry's icon follows the menu's highlight; a name without a glyph gives no icon,
// so the entry keeps no empty room for one.
TEST(SymbolGlyphs, AMenuEntryIconTakesTheHighlightedTextColourWhileHighlighted)
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Text, QColor(20, 20, 20));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(250, 250, 250));
    EXPECT_TRUE(SymbolGlyphs::menuEntryIcon(QStringLiteral("star.fill"), 16, palette).isNull());

    const QIcon icon = SymbolGlyphs::menuEntryIcon(QStringLiteral("power"), 16, palette);
    ASSERT_FALSE(icon.isNull());
    auto inks = [&icon](QIcon::Mode mode, const QColor &colour) {
        const QImage image = icon.pixmap(QSize(16, 16), 1.0, mode).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(inks(QIcon::Normal, QColor(20, 20, 20)));
    EXPECT_TRUE(inks(QIcon::Active, QColor(250, 250, 250)));
    EXPECT_FALSE(inks(QIcon::Normal, QColor(250, 250, 250)));
}

} // namespace
} // namespace tolvi

#ifdef TOLVI_GALLERY_DIR
#include <QDir>

namespace tolvi {
namespace {

// A sheet of every glyph, large and at the sizes the views use, for people to look at.
TEST(SymbolGlyphs, GallerySheet)
{
    const QStringList names = SymbolGlyphs::names();
    // Ten glyphs a line, each large and, below, at 13, 16 and 8 pixels.
    const int perLine = 10;
    const int lines = int((names.size() + perLine - 1) / perLine);
    QPixmap sheet(perLine * 72, lines * (72 + 24));
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < names.size(); ++i) {
        const int x = (i % perLine) * 72;
        const int y = (i / perLine) * (72 + 24);
        SymbolGlyphs::paint(painter, names[i], QRectF(x + 4, y + 4, 64, 64), Qt::black);
        SymbolGlyphs::paint(painter, names[i], QRectF(x + 4, y + 74, 13, 13), Qt::black);
        SymbolGlyphs::paint(painter, names[i], QRectF(x + 24, y + 74, 16, 16), Qt::black);
        SymbolGlyphs::paint(painter, names[i], QRectF(x + 48, y + 74, 8, 8), Qt::black);
    }
    painter.end();
    QDir().mkpath(QStringLiteral(TOLVI_GALLERY_DIR));
    EXPECT_TRUE(sheet.save(QStringLiteral(TOLVI_GALLERY_DIR "/symbols.png")));

    // Every glyph still leaves ink at the small sizes the views use, 8 px included.
    const QImage drawn = sheet.toImage();
    const auto inked = [&](const QRect &box) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (qGray(drawn.pixel(x, y)) < 192)
                    return true;
        return false;
    };
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const int x = (i % perLine) * 72;
        const int y = (i / perLine) * (72 + 24);
        EXPECT_TRUE(inked(QRect(x + 4, y + 74, 13, 13)));
        EXPECT_TRUE(inked(QRect(x + 24, y + 74, 16, 16)));
        EXPECT_TRUE(inked(QRect(x + 48, y + 74, 8, 8)));
    }
}

} // namespace
} // namespace tolvi
#endif
