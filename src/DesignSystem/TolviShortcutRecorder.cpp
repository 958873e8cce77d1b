/*
 * Translates the current theme's colour tokens into a ShortcutRecorderStyle and wraps a
 * ShortcutRecorderView in a widget that reapplies that style whenever the theme manager reports a
 * change. A style is resolved for one appearance at a time, so the wrapper asks the manager for
 * the current appearance each time it restyles.
 */
#include "DesignSystem/TolviShortcutRecorder.h"

#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QVBoxLayout>

namespace tolvi {

ShortcutRecorderStyle tolviShortcutRecorderStyle(TolviThemeManager &manager, bool isDark)
{
    // Resolves a theme token to a concrete colour for this manager and appearance.
    auto colour = [&](const TolviThemedColor &token) {
        return token.resolve(manager, isDark).toQColor();
    };
    // Starting from the default style keeps every member not assigned below exactly as the default
    // sets it.
    ShortcutRecorderStyle style = ShortcutRecorderStyle::defaultStyle();
    style.accent = colour(TolviTheme::TextColor::accent);
    style.background = colour(TolviTheme::Background::card);
    style.hoverBackground =
        TolviTheme::TextColor::secondary.resolve(manager, isDark).withOpacity(0.15).toQColor();
    style.border = colour(TolviTheme::Border::card);
    style.text = colour(TolviTheme::TextColor::primary);
    style.secondaryText = colour(TolviTheme::TextColor::secondary);
    return style;
}

ShortcutRecorderStyle tolviShortcutRecorderStyle()
{
    TolviThemeManager &manager = TolviThemeManager::shared();
    return tolviShortcutRecorderStyle(manager, manager.isDarkAppearance());
}

TolviShortcutRecorder::TolviShortcutRecorder(const ShortcutName &name, QWidget *parent)
    : TolviShortcutRecorder(name, ShortcutRecorderServices::shared(), TolviThemeManager::shared(),
                            parent)
{
}

TolviShortcutRecorder::TolviShortcutRecorder(const ShortcutName &name,
                                             ShortcutRecorderServices services,
                                             TolviThemeManager &manager, QWidget *parent)
    : QWidget(parent), m_manager(manager)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_recorder =
        new ShortcutRecorderView(name, tr("Record Shortcut"), nullptr, std::move(services), this);
    layout->addWidget(m_recorder);
    // The style is applied once before the connection is made, so the recorder is themed from its
    // first paint rather than only after the first change.
    applyStyle();
    // The style holds resolved colours, so it is rebuilt whenever they may have changed.
    connect(&m_manager, &TolviThemeManager::changed, this, &TolviShortcutRecorder::applyStyle);
}

void TolviShortcutRecorder::applyStyle()
{
    setShortcutRecorderStyle(this,
                             tolviShortcutRecorderStyle(m_manager, m_manager.isDarkAppearance()));
}

} // namespace tolvi
