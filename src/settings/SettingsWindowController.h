#pragma once

#include "settings/SettingsServices.h"
#include "settings/SettingsView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QShortcut;
class QWidget;

namespace tolvi {

class ImportThemeWindowController;
class NumberedShortcutsController;
class SettingsStore;

// Owns the settings window "Tolvi Settings": built on the first show() and kept for the rest
// of the process. Closing it (its close button or Escape while it is the active window) only
// hides it, so the next show() brings back the same window on the tab last selected, where
// the user left it.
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

    // Builds the window on the first call (centred on the screen), then brings it to the
    // front as the active window and plays its entrance.
    void show();

    // The theme import window: one for as long as the settings window lives, so switching
    // tabs never takes it, or the JSON typed in it, away. Made on first use.
    ImportThemeWindowController &importThemeWindowController();

    // Null until the first show().
    QWidget *window() const { return m_window; }
    SettingsView *view() const { return m_view; }

private:
    void installEscapeMonitor();

    SettingsStore &m_settingsStore;
    NumberedShortcutsController &m_numberedShortcuts;
    std::function<void()> m_onClearHistory;
    SettingsServices m_services;
    std::unique_ptr<ImportThemeWindowController> m_importThemeWindowController;
    QPointer<QWidget> m_window;
    QPointer<SettingsView> m_view;
    QPointer<QShortcut> m_escapeMonitor;
};

} // namespace tolvi
