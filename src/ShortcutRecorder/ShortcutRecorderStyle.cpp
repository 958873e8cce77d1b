/*
 * Builds the recorder's default look from the application palette and system font, and lets
 * callers attach a custom style to a widget subtree. The style is stored as a dynamic property on
 * a widget. Lookup walks up the parent chain to the nearest widget that has one, and falls back to
 * the default.
 */
#include "ShortcutRecorder/ShortcutRecorderStyle.h"

#include "ShortcutRecorder/ShortcutRecorderView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace tolvi {

namespace {

// The dynamic property name under which a style is stored on a widget.
constexpr char styleProperty[] = "tolviShortcutRecorderStyle";

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

bool isDarkPalette(const QPalette &palette)
{
    // The palette counts as dark when the window background is darker than the window text.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

ShortcutRecorderStyle makeDefaultStyle()
{
    const QPalette palette = QApplication::palette();
    const bool dark = isDarkPalette(palette);
    QColor hover = palette.color(QPalette::Text);
    // A quaternary label colour (a tenth of the label's strength), at half opacity.
    hover.setAlphaF(0.1 * 0.5);
    // Aggregate initialisation follows the field order: accent, background, hoverBackground,
    // border, text, secondaryText, error, cornerRadius, height, minWidth, font, shortcutFont.
    return ShortcutRecorderStyle{
        palette.color(QPalette::Highlight),
        palette.color(QPalette::Base),
        hover,
        palette.color(QPalette::Mid),
        palette.color(QPalette::Text),
        palette.color(QPalette::PlaceholderText),
        dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30),
        8,
        28,
        150,
        systemFont(12, QFont::Medium),
        systemFont(13, QFont::DemiBold),
    };
}

} // namespace

const ShortcutRecorderStyle &ShortcutRecorderStyle::defaultStyle()
{
    // Built once, so later palette changes do not reach the default style.
    static const ShortcutRecorderStyle style = makeDefaultStyle();
    return style;
}

void setShortcutRecorderStyle(QWidget *subtree, const ShortcutRecorderStyle &style)
{
    if (!subtree)
        return;
    // Recorders with a closer style of their own keep it, because lookup stops at the nearest
    // ancestor that has the property.
    subtree->setProperty(styleProperty, QVariant::fromValue(style));
    // findChildren searches recursively but leaves out the subtree widget itself, so it is added
    // separately.
    QList<ShortcutRecorderView *> recorders = subtree->findChildren<ShortcutRecorderView *>();
    if (auto *self = qobject_cast<ShortcutRecorderView *>(subtree))
        recorders.append(self);
    for (ShortcutRecorderView *recorder : recorders) {
        // Geometry is updated too, because the fonts, height and minWidth change the size hint.
        recorder->updateGeometry();
        recorder->update();
    }
}

ShortcutRecorderStyle shortcutRecorderStyle(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant style = w->property(styleProperty);
        // The first widget carrying a valid style wins, searching from the widget itself upward.
        if (style.canConvert<ShortcutRecorderStyle>() && style.isValid())
            return style.value<ShortcutRecorderStyle>();
    }
    return ShortcutRecorderStyle::defaultStyle();
}

} // namespace tolvi
