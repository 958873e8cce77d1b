#pragma once

#include "DesignSystem/TolviPresetThemes.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FakeAppearanceSource.h"
#include "platform/CompositorStatus.h"
#include "platform/InMemoryDefaultsStore.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tolvi::test {

// One look a component is rendered in: a theme and an appearance.
struct ThemedLook
{
    const TolviThemeDefinition &(*theme)();
    bool dark;

    QString tag() const { return theme().id + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")); }
};

// The gallery's four looks: two themes, each in light and dark.
inline const ThemedLook galleryLooks[] = {
    {&TolviPresetThemes::defaultTheme, false},
    {&TolviPresetThemes::defaultTheme, true},
    {&TolviPresetThemes::gruvbox, false},
    {&TolviPresetThemes::gruvbox, true},
};

// A theme manager over in-memory defaults and a fake appearance, standing in for the shared
// one while the test runs, so widgets built with the shared manager use it too.
class ThemedWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override { makeManager(); }
    void TearDown() override
    {
        shared.reset();
        manager.reset();
    }

    // A new manager over the same defaults, as after a restart.
    void makeManager()
    {
        shared.reset();
        manager = std::make_unique<TolviThemeManager>(defaults, appearance);
        shared = std::make_unique<TolviThemeManager::SharedOverride>(*manager);
    }

    void use(const ThemedLook &look)
    {
        appearance.setDark(look.dark);
        manager->select(look.theme());
        QCoreApplication::processEvents();
    }

    QColor themed(const TolviThemedColor &color, bool dark) { return color.resolve(*manager, dark).toQColor(); }

    InMemoryDefaultsStore defaults;
    FakeAppearanceSource appearance;
    FixedCompositorStatus compositor{false};
    std::unique_ptr<TolviThemeManager> manager;
    std::unique_ptr<TolviThemeManager::SharedOverride> shared;
};

// Writes the rendering to the build's gallery folder, for people to look at.
inline void saveToGallery(const QPixmap &pixmap, const QString &name)
{
    const QString dir = QStringLiteral(TOLVI_GALLERY_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(pixmap.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Colours match when every channel is within `tolerance` (antialiasing, rounding).
inline bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// `top` painted over the opaque `bottom`.
inline QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// A plain opaque window of a known colour to render components on.
inline std::unique_ptr<QWidget> makeHost(const QColor &background)
{
    auto host = std::make_unique<QWidget>();
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, background);
    host->setPalette(palette);
    host->setAutoFillBackground(true);
    return host;
}

// Whether some pixel of the area shows the colour (a glyph's solid part).
inline bool anyPixelNear(const QImage &image, const QRect &logicalArea, const QColor &colour,
                         int tolerance = 3)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect area(QRectF(QRectF(logicalArea).topLeft() * ratio, QRectF(logicalArea).size() * ratio).toRect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && near(image.pixelColor(x, y), colour, tolerance))
                return true;
    return false;
}

inline QColor pixelAt(const QImage &image, QPointF logical)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor((logical * ratio).toPoint());
}

} // namespace tolvi::test
