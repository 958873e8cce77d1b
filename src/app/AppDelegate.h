#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace tolvi {

class AppDatabase;
class DesktopEntryDirectory;
class NumberedShortcutsController;
class RowkitClipboardRepository;
class SettingsStore;

// Builds the program's long-lived services at launch and keeps them for the whole run.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Returns false when start-up failed and the program must end.
    bool applicationDidFinishLaunching();

private:
    void runStartup();
    void bindGlobalShortcuts();

    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<RowkitClipboardRepository> m_repository;
    std::unique_ptr<DesktopEntryDirectory> m_applications;
    std::unique_ptr<SettingsStore> m_settingsStore;
    std::unique_ptr<NumberedShortcutsController> m_shortcutController;

    // What a quick-paste slot does: paste the history item at that 0-based index of the list
    // as the panel last filtered it. Set by the paste-back wiring; unset, a press does nothing.
    std::function<void(int)> m_pasteItemAtIndex;
    // What the panel shortcut does after logging: show or hide the history panel. Set once the
    // panel window exists; unset, a press only logs.
    std::function<void()> m_togglePanel;
};

} // namespace tolvi
