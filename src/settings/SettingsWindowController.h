#pragma once

#include "settings/SettingsServices.h"
#include "settings/SettingsView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace tolvi {

class ImportThemeWindowController;
class NumberedShortcutsController;
class SettingsStore;

// Owns the settings window "Tolvi Settings": built on the first show() and kept for the rest
// of the process. Closing it (its close button, or Escape that nothing inside the window took)
// only hides it, so the next show() brings back the same window on the tab last selected, where
// the user left it. The window may be resized down to a minimum that fits small and scaled
// screens, and always opens within its screen's work area.
class SettingsWindowController : public QObject
{
    Q_OBJECT
public:
    static inline const QString windowTitle = QStringLiteral("Tolvi Settings");

    SettingsWindowController(SettingsStore &settingsStore,
                             NumberedShortcutsController &numberedShortcutsController,
                             std::function<void()> onClearHistory, SettingsServices services,
                             QObject *parent = nullptr);
    ~SettingsWindowController() override;

    // Builds the window on the first call (centred in the screen's work area), then brings
    // it to the front as the active window and plays its entrance.
    void show();

    // The theme import window: one for as long as the settings window lives, so switching
    // tabs never takes it, or the JSON typed in it, away. Made on first use.
    ImportThemeWindowController &importThemeWindowController();

    // Null until the first show().
    QWidget *window() const { return m_window; }
    SettingsView *view() const { return m_view; }

private:
    SettingsStore &m_settingsStore;
    NumberedShortcutsController &m_numberedShortcuts;
    std::function<void()> m_onClearHistory;
    SettingsServices m_services;
    std::unique_ptr<ImportThemeWindowController> m_importThemeWindowController;
    QPointer<QWidget> m_window;
    QPointer<SettingsView> m_view;
};

} // namespace tolvi
