#pragma once

#include "DesignSystem/TolviPresetThemes.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FakeAppearanceSource.h"
#include "platform/CompositorStatus.h"
#include "platform/InMemoryDefaultsStore.h"

#include "DesignSystem/TolviApplicationStyle.h"
#include "DesignSystem/TolviModalFooter.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tolvi::test {

// One look a component is rendered in: a theme and an appearance.
struct ThemedLook
{
    const TolviThemeDefinition &(*theme)();
    bool dark;

    QString tag() const
    {
        return theme().id + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    }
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

    QColor themed(const TolviThemedColor &color, bool dark)
    {
        return color.resolve(*manager, dark).toQColor();
    }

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
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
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
    const QRect area(
        QRectF(QRectF(logicalArea).topLeft() * ratio, QRectF(logicalArea).size() * ratio).toRect());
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

// The program's look, the style and palette it sets on the application, for the length of
// a test; the application's own look comes back afterwards.
class ProgramLook
{
public:
    explicit ProgramLook(TolviThemeManager &manager)
        : m_palette(QApplication::palette())
        , m_style(QApplication::style()->name())
        , m_look(std::make_unique<TolviApplicationStyle>(manager))
    {
    }
    ~ProgramLook()
    {
        m_look.reset();
        QApplication::setStyle(m_style);
        QApplication::setPalette(m_palette);
    }
    ProgramLook(const ProgramLook &) = delete;
    ProgramLook &operator=(const ProgramLook &) = delete;

private:
    QPalette m_palette;
    QString m_style;
    std::unique_ptr<TolviApplicationStyle> m_look;
};

// The colour most of a widget's own painted pixels have (its background), when it paints
// at least half of its area itself; none when it lets what is behind it show.
inline std::optional<QColor> drawnBackground(QWidget *widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < 200)
                continue;
            ++painted;
            // Near colours count as one: gradients and antialiasing.
            ++counts[line[x] & 0xF8F8F8];
        }
    }
    if (painted * 2 < image.width() * image.height() || counts.isEmpty())
        return std::nullopt;
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return QColor::fromRgb(most);
}

inline QString describe(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += u' ' + widget->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text += QStringLiteral(" \"%1\"").arg(button->text());
    else if (!widget->windowTitle().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(widget->windowTitle());
    return text;
}

// Walks every visible window of the program, and the controls people read or press in it
// (buttons, fields, pickers, lists, text views, menus), and fails for each one drawn on a
// light background. Themed cards show other themes' colours on purpose and are passed
// over, as are the filled buttons (accent, red), whose colour is their point.
inline void expectNothingDrawnLight(const QString &where)
{
    auto isLight = [](const QColor &colour) {
        return Rgba::fromQColor(colour).relativeLuminance() > 0.35;
    };
    auto check = [&](QWidget *widget) {
        const std::optional<QColor> background = drawnBackground(widget);
        if (background && isLight(*background))
            ADD_FAILURE() << where.toStdString() << ": " << describe(widget).toStdString()
                          << " is drawn on " << background->name().toStdString();
    };
    auto passedOver = [](QWidget *widget) {
        for (QWidget *w = widget; w; w = w->parentWidget()) {
            if (w->inherits("tolvi::ThemeCard") || w->inherits("tolvi::ThemeMockupPreview"))
                return true;
        }
        const auto *themed = qobject_cast<const TolviThemedButton *>(widget);
        return themed && themed->style() != TolviThemedButton::Style::regular;
    };
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        check(window);
        for (QWidget *child : window->findChildren<QWidget *>()) {
            if (!child->isVisible() || passedOver(child))
                continue;
            if (auto *area = qobject_cast<QAbstractScrollArea *>(child))
                check(area->viewport());
            else if (qobject_cast<QAbstractButton *>(child) || qobject_cast<QLineEdit *>(child) ||
                     qobject_cast<QComboBox *>(child) || qobject_cast<QMenu *>(child))
                check(child);
        }
    }
}

} // namespace tolvi::test
