#pragma once

#include <QObject>

#include <memory>

namespace tolvi {

class AppDatabase;
class DesktopEntryDirectory;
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

    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<RowkitClipboardRepository> m_repository;
    std::unique_ptr<DesktopEntryDirectory> m_applications;
    std::unique_ptr<SettingsStore> m_settingsStore;
};

} // namespace tolvi
