#pragma once

#include "platform/NotificationBus.h"
#include "settings/SettingsServices.h"
#include "system/MasterKeyModifiers.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <array>
#include <vector>

class QLabel;

namespace tolvi {

class NumberedShortcutsController;
class SettingsStore;
class TolviBanner;
class TolviShortcutRecorder;
class TolviThemeManager;
class WrappingLabel;

// One of the quick-paste modifier buttons: its key's name on a rounded card, filled and
// outlined with the accent while its modifier is in the stored set.
class ModifierButton : public QAbstractButton
{
    Q_OBJECT
public:
    ModifierButton(const QString &keyName, int flag, TolviThemeManager &manager,
                   QWidget *parent = nullptr);
    int flag() const { return m_flag; }
    // The selection as drawn now; a tap acts on it.
    bool isShownSelected() const { return m_shownSelected; }
    void setShownSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_flag;
    bool m_shownSelected = false;
    TolviThemeManager &m_manager;
};

// The Shortcuts pane: the recorder of the panel shortcut and the modifier set that, with the
// digits 1 to 9, pastes an item without opening the panel. Changes take effect at once. When
// the desktop refuses a chord (another program holds it), the pane says which.
class ShortcutSettingsView : public QScrollArea
{
    Q_OBJECT
public:
    ShortcutSettingsView(SettingsStore &settingsStore,
                         NumberedShortcutsController &numberedShortcutsController,
                         const SettingsServices &services, QWidget *parent = nullptr);

    // What a modifier button does with its flag and the selection it shows.
    void toggleModifier(int flag, bool shownSelected);

    // For tests.
    const std::array<ModifierButton *, 4> &modifierButtons() const { return m_buttons; }
    TolviShortcutRecorder *panelRecorder() const { return m_recorder; }
    // The notices of refused chords; hidden while nothing is refused.
    QLabel *panelRefusedLabel() const;
    QLabel *quickPasteRefusedLabel() const;
    // Reads the refusals from the registry again.
    void refreshRefusals();

private:
    void showModifiers();
    void scheduleRefusals();

    SettingsStore &m_settingsStore;
    NumberedShortcutsController &m_numberedShortcuts;
    SettingsServices m_services;
    std::array<ModifierButton *, 4> m_buttons{};
    TolviShortcutRecorder *m_recorder = nullptr;
    QWidget *m_panelRefused = nullptr;
    WrappingLabel *m_panelRefusedText = nullptr;
    QWidget *m_quickPasteRefused = nullptr;
    WrappingLabel *m_quickPasteRefusedText = nullptr;
    bool m_refreshPending = false;
    std::vector<NotificationBus::Subscription> m_subscriptions;
};

} // namespace tolvi
