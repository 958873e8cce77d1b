/*
 * The Shortcuts settings pane is a vertically scrolling column of two groups. The first is a
 * recorder for the global toggle-panel shortcut; the second is a row of modifier buttons for quick
 * paste. Each group has an error banner under it that stays hidden until the hotkey registry
 * refuses one of that group's bindings. The buttons show the store's master-key modifiers, and a
 * click changes the store, rebinds the numbered shortcuts and redraws the buttons. Registry
 * notifications about bindings or recorders trigger a fresh check of refusals, and a burst of them
 * results in a single check.
 */
#include "settings/ShortcutSettingsView.h"

#include "DesignSystem/TolviBanner.h"
#include "DesignSystem/TolviShortcutRecorder.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "chordkit/HotkeyRegistry.h"
#include "settings/SettingsOptions.h"
#include "settings/SettingsRows.h"
#include "system/NumberedShortcutsController.h"
#include "system/SettingsStore.h"
#include "system/ShortcutNames.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

namespace tolvi {

ModifierButton::ModifierButton(const QString &keyName, int flag, TolviThemeManager &manager,
                               QWidget *parent)
    : QAbstractButton(parent), m_flag(flag), m_manager(manager)
{
    setText(keyName);
    setToolTip(QStringLiteral("Hold %1 with a digit from 1 to 9").arg(keyName));
    setAccessibleName(keyName);
    setFont(TolviTheme::systemFont(TolviTheme::FontSize::heading, TolviTheme::FontWeight::heading));
    // The size hint depends on the font and the text, so both must be set before the size is
    // fixed; neither is changed afterwards.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Colours are resolved from the theme manager at paint time, so a repaint on each theme change
    // is enough to follow it.
    connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

// The width is the text's advance, rounded up, plus 10 on each side, and never less than 36; the
// height is always 28. For example, an advance of 14.2 becomes 15, and 15 + 20 = 35, so the width
// is raised to 36.
QSize ModifierButton::sizeHint() const
{
    // A key's name is wider than a symbol: at least 36 wide, with room on both sides.
    constexpr int padding = 10;
    const int textWidth = qCeil(QFontMetricsF(font()).horizontalAdvance(text()));
    return {std::max(36, textWidth + 2 * padding), 28};
}

// This changes only what the button shows, not the store. Returning early skips a repaint and a
// reset of the accessible description when nothing changed.
void ModifierButton::setShownSelected(bool selected)
{
    if (selected == m_shownSelected)
        return;
    m_shownSelected = selected;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

void ModifierButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_manager.isDarkAppearance();
    const qreal radius = TolviTheme::CornerRadius::small;
    const QColor fill =
        (m_shownSelected ? TolviTheme::Background::selectedCard : TolviTheme::Background::card)
            .resolve(m_manager, dark)
            .toQColor();
    const QColor stroke =
        (m_shownSelected ? TolviTheme::Border::selectedCard : TolviTheme::Border::card)
            .resolve(m_manager, dark)
            .toQColor();
    const qreal width =
        m_shownSelected ? TolviTheme::BorderWidth::selected : TolviTheme::BorderWidth::normal;
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    // Stroked on the inside edge.
    const QRectF inner = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(stroke, width));
    painter.drawRoundedRect(inner, radius - width / 2, radius - width / 2);
    painter.setPen(TolviTheme::TextColor::primary.resolve(m_manager, dark).toQColor());
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

namespace {

// A notice of refused chords under a group: the error banner with a wrapping text.
QWidget *makeRefusedNotice(WrappingLabel *&text, TolviThemeManager &manager)
{
    // The label is handed back through the reference so the view can set its text later, while the
    // banner that holds it is what goes into the column.
    text = new WrappingLabel(480);
    text->setFont(TolviTheme::systemFont(TolviTheme::FontSize::caption));
    setThemedTextColor(text, TolviTheme::TextColor::primary, manager);
    auto *banner = new TolviBanner(TolviBannerStyle::error, std::nullopt, text);
    // The banner is shown only by refreshRefusals, and only when a refusal exists.
    banner->hide();
    return banner;
}

} // namespace

ShortcutSettingsView::ShortcutSettingsView(SettingsStore &settingsStore,
                                           NumberedShortcutsController &numberedShortcutsController,
                                           const SettingsServices &services, QWidget *parent)
    : QScrollArea(parent)
    , m_settingsStore(settingsStore)
    , m_numberedShortcuts(numberedShortcutsController)
    , m_services(services)
{
    setObjectName(QStringLiteral("ShortcutSettingsView"));
    // The content follows the viewport's width and scrolls only up and down, with no horizontal
    // scroll bar.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport does not paint its own background, so the window's background shows behind the
    // rows.
    viewport()->setAutoFillBackground(false);
    TolviThemeManager &themes = *m_services.themes;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(16);
    column->setContentsMargins(20, 20, 20, 20);

    column->addWidget(makeSectionTitle(QStringLiteral("Global Shortcuts"), themes));
    auto *globalBox = new SettingsGroupBox(themes);
    m_recorder =
        new TolviShortcutRecorder(ShortcutNames::togglePanel,
                                  ShortcutRecorderServices{*m_services.hotkeys, *m_services.bus,
                                                           [] { QApplication::beep(); }},
                                  themes);
    globalBox->addRow(new TolviSettingsRow(
        QStringLiteral("Toggle Panel"), QStringLiteral("Show or hide the clipboard history panel."),
        m_recorder, themes));
    column->addWidget(globalBox);
    m_panelRefused = makeRefusedNotice(m_panelRefusedText, themes);
    column->addWidget(m_panelRefused);

    column->addWidget(makeSectionTitle(QStringLiteral("Quick Paste"), themes));
    auto *quickBox = new SettingsGroupBox(themes);
    auto *buttons = new QWidget;
    auto *buttonLine = new QHBoxLayout(buttons);
    buttonLine->setContentsMargins(0, 0, 0, 0);
    buttonLine->setSpacing(4);
    // Button i holds the modifier flag at index i, and its label is that flag's modifier name as
    // key events spell it.
    for (size_t i = 0; i < tolvi::modifierButtons.size(); ++i) {
        const int flag = tolvi::modifierButtons[i];
        auto *button = new ModifierButton(
            ShortcutText::modifierName(MasterKeyModifiers(flag).eventModifierFlags()), flag,
            themes);
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { toggleModifier(button->flag(), button->isShownSelected()); });
        buttonLine->addWidget(button);
        m_buttons[i] = button;
    }
    quickBox->addRow(new TolviSettingsRow(
        QStringLiteral("Modifier"),
        QStringLiteral("Hold this with 1\u20139 to instantly paste that item, even with the panel "
                       "closed."),
        buttons, themes));
    column->addWidget(quickBox);
    m_quickPasteRefused = makeRefusedNotice(m_quickPasteRefusedText, themes);
    column->addWidget(m_quickPasteRefused);
    column->addStretch(1);
    setWidget(content);

    // The buttons are drawn from the stored value once before the connection is made, so the first
    // frame is already correct.
    showModifiers();
    // The store announces a change before it holds it; draw once it does.
    connect(&m_settingsStore, &SettingsStore::masterKeyModifiersChanged, this,
            &ShortcutSettingsView::showModifiers, Qt::QueuedConnection);
    // The first check runs at once, so the banners are right on opening; later checks wait for bus
    // notifications.
    refreshRefusals();
    for (const QString &name :
         {HotkeyRegistry::shortcutByNameDidChange, HotkeyRegistry::recorderActiveStatusDidChange})
        m_subscriptions.push_back(m_services.bus->observe(
            name, [this](const Notification &) { scheduleRefusals(); }, this));
}

QLabel *ShortcutSettingsView::panelRefusedLabel() const
{
    return m_panelRefusedText;
}

QLabel *ShortcutSettingsView::quickPasteRefusedLabel() const
{
    return m_quickPasteRefusedText;
}

void ShortcutSettingsView::showModifiers()
{
    const MasterKeyModifiers stored = m_settingsStore.masterKeyModifiers();
    for (ModifierButton *button : m_buttons)
        button->setShownSelected(stored.contains(button->flag()));
}

void ShortcutSettingsView::toggleModifier(int flag, bool shownSelected)
{
    // The controller is given the value read back from the store rather than the computed one, so
    // it binds whatever the store actually holds.
    m_settingsStore.setMasterKeyModifiers(
        toggledModifiers(m_settingsStore.masterKeyModifiers(), flag, shownSelected));
    m_numberedShortcuts.applyMasterKey(m_settingsStore.masterKeyModifiers());
    // The buttons are redrawn here straight away instead of waiting for the queued change signal.
    showModifiers();
}

void ShortcutSettingsView::scheduleRefusals()
{
    // Nine re-bindings arrive in a row; look once they are all done.
    if (m_refreshPending)
        return;
    // The flag holds off further notifications until the zero-delay timer runs after the current
    // events. For example, nine slot re-bindings in a row give one refresh instead of nine.
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refreshRefusals();
    });
}

void ShortcutSettingsView::refreshRefusals()
{
    HotkeyRegistry &registry = *m_services.hotkeys;
    if (registry.isRefused(ShortcutNames::togglePanel)) {
        // If the registry holds no shortcut for the name, the message is built with an empty
        // string in place of %1.
        const std::optional<Shortcut> shortcut = registry.shortcut(ShortcutNames::togglePanel);
        const QString text = shortcut ? registry.displayText(*shortcut) : QString();
        m_panelRefusedText->setWrappedText(
            QStringLiteral("The desktop keeps %1 for itself, so it doesn't open the panel. "
                           "Record another shortcut.")
                .arg(text));
        m_panelRefused->show();
    } else {
        m_panelRefused->hide();
    }

    QStringList refused;
    // Only refused slots that still have a shortcut are listed. When none are left, the banner is
    // hidden and no text is built.
    for (const ShortcutName &slot : ShortcutNames::numberedPasteSlots) {
        if (!registry.isRefused(slot))
            continue;
        if (const std::optional<Shortcut> shortcut = registry.shortcut(slot))
            refused.append(registry.displayText(*shortcut));
    }
    if (refused.isEmpty()) {
        m_quickPasteRefused->hide();
        return;
    }
    // An example set, named as the buttons name them ("Super+Alt").
    const QString example =
        ShortcutText::modifierNames(
            MasterKeyModifiers{MasterKeyModifiers::command, MasterKeyModifiers::option}
                .eventModifierFlags())
            .chopped(1);
    m_quickPasteRefusedText->setWrappedText(
        QStringLiteral("The desktop keeps %1 for itself, so %2. Choose other modifiers, "
                       "for example %3.")
            .arg(refused.join(QStringLiteral(", ")),
                 refused.size() == 1 ? QStringLiteral("that quick paste doesn't work")
                                     : QStringLiteral("those quick pastes don't work"),
                 example));
    m_quickPasteRefused->show();
}

} // namespace tolvi
