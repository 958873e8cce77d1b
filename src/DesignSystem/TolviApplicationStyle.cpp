#include "DesignSystem/TolviApplicationStyle.h"

#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace tolvi {

namespace {

// `top` painted over the opaque `bottom` at the given share, as an opaque colour.
QColor mix(const QColor &bottom, const QColor &top, double share)
{
    const double t = share * top.alphaF();
    auto channel = [t](double b, double c) { return b + (c - b) * t; };
    return QColor::fromRgbF(float(channel(bottom.redF(), top.redF())),
                            float(channel(bottom.greenF(), top.greenF())),
                            float(channel(bottom.blueF(), top.blueF())));
}

QColor opaque(QColor colour)
{
    colour.setAlpha(255);
    return colour;
}

} // namespace

TolviApplicationStyle::TolviApplicationStyle(TolviThemeManager &manager, Timing timing,
                                             QObject *parent)
    : QObject(parent), m_manager(manager)
{
    if (timing == Timing::now)
        install();
    else
        qApp->installEventFilter(this);
}

bool TolviApplicationStyle::eventFilter(QObject *watched, QEvent *event)
{
    // Every widget announces itself with this event from QWidget's constructor, ahead of
    // anything a derived widget asks of the style or the palette.
    if (event->type() == QEvent::Create && watched->isWidgetType()) {
        qApp->removeEventFilter(this);
        install();
    }
    return QObject::eventFilter(watched, event);
}

void TolviApplicationStyle::install()
{
    // Fusion draws every control from the palette alone; a desktop style may take its
    // colours from elsewhere and mix a light control into a dark window.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    connect(&m_manager, &TolviThemeManager::changed, this, &TolviApplicationStyle::apply);
    apply();
}

QPalette TolviApplicationStyle::paletteFor(TolviThemeManager &manager, bool isDark)
{
    using namespace TolviTheme;
    const QColor window = opaque(Background::window.resolve(manager, isDark).toQColor());
    const QColor card = opaque(Background::card.resolve(manager, isDark).toQColor());
    const QColor text = mix(window, TextColor::primary.resolve(manager, isDark).toQColor(), 1);
    const QColor secondary =
        mix(window, TextColor::secondary.resolve(manager, isDark).toQColor(), 1);
    const QColor accent = opaque(TextColor::accent.resolve(manager, isDark).toQColor());
    const QColor onAccent = TextColor::onSelectedRow(manager, isDark).toQColor();

    // Controls stand a little apart from the window: lighter than it in the light
    // appearance, the card lifted towards the text in the dark one. Text fields and lists
    // are the card in the dark and nearly white in the light.
    const QColor button = isDark ? mix(card, text, 0.07) : mix(window, Qt::white, 0.45);
    const QColor base = isDark ? card : mix(window, Qt::white, 0.75);

    QPalette palette;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor foreground = disabled ? mix(window, text, 0.45) : text;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, foreground);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, mix(base, text, 0.04));
        palette.setColor(group, QPalette::Text, disabled ? mix(base, text, 0.45) : text);
        palette.setColor(group, QPalette::PlaceholderText, mix(base, secondary, 0.8));
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, disabled ? mix(button, text, 0.45) : text);
        palette.setColor(group, QPalette::BrightText, isDark ? Qt::white : Qt::black);
        palette.setColor(group, QPalette::Light, button.lighter(isDark ? 130 : 150));
        palette.setColor(group, QPalette::Midlight, button.lighter(isDark ? 115 : 125));
        palette.setColor(group, QPalette::Mid, button.darker(isDark ? 130 : 150));
        palette.setColor(group, QPalette::Dark, button.darker(isDark ? 160 : 200));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Highlight, disabled ? mix(window, accent, 0.45) : accent);
        palette.setColor(group, QPalette::HighlightedText, onAccent);
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::LinkVisited, accent);
        palette.setColor(group, QPalette::ToolTipBase, card);
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    return palette;
}

void TolviApplicationStyle::apply()
{
    const QPalette palette = paletteFor(m_manager, m_manager.isDarkAppearance());
    // Setting it repolishes every widget: only when something changed.
    if (QApplication::palette() == palette &&
        QApplication::palette().resolveMask() == palette.resolveMask())
        return;
    QApplication::setPalette(palette);
}

} // namespace tolvi
