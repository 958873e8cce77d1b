#pragma once

#include "clipboard/HistoryMedia.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tolvi {

class AppDatabase;
class BackgroundRetentionSweep;
class ClipboardListViewModel;
class MenuBarController;
class OnboardingWindowController;
class DesktopEntryDirectory;
class FfmpegVideoFrameExtractor;
class FreedesktopTrash;
class HistoryCheck;
class HistoryCheckRecord;
class HistoryGuard;
class NumberedShortcutsController;
class OwnWriteTracker;
class PanelWindowController;
class PasteBackCoordinator;
class PasteboardMonitor;
class QtImageCodec;
class LimitChangeSweep;
class RowkitClipboardRepository;
class ScheduledCall;
class SettingsStore;
class SettingsWindowController;
class TolviApplicationStyle;
class X11ClipboardChanges;
class X11Pasteboard;
class X11WindowSystem;

// Builds the program's long-lived services at launch and keeps them for the whole run.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Returns false when start-up failed and the program must end.
    bool applicationDidFinishLaunching();

    // The one history list view model, shared by the panel, the tray menu, quick paste and
    // the settings' clear-history action; null until start-up has made it.
    ClipboardListViewModel *listViewModel() const { return m_listViewModel.get(); }
    // The history panel's window: toggle() shows or hides it; its settings action is set by
    // whoever opens the settings window. Null until start-up has made it.
    PanelWindowController *panelWindowController() const { return m_panelWindow.get(); }
    // The open-settings action of the tray menu and the history panel.
    void showSettings();
    SettingsWindowController *settingsWindowController() const
    {
        return m_settingsWindowController.get();
    }
    // What the settings window's "Clear History" does: clears the history (pinned items
    // stay), then says so in a toast.
    void clearHistory();

private:
    void runStartup();
    void startClipboardEngine();
    void bindGlobalShortcuts();
    // One sweep with the limits stored now: a count of 0 is no limit, and so is an age
    // below one day.
    void performRetentionSweep();
    // Starts the monitor again once a sweep no longer holds the history's write lock.
    void resumeRecordingAfterPrune();
    // Whether the history holds anything the start-up sweep could remove.
    bool startupSweepHasWork();
    void pasteItemAtIndex(int index);
    // The tray icon and its menu, the toast window and the first-run window.
    void startShell();
    // Onboarding until it was completed; after that, the permission alert while pasting is
    // not permitted.
    void showFirstRunSurface();

    // What the media storages stand on; declared first so that they go last.
    std::unique_ptr<TolviApplicationStyle> m_applicationStyle;
    std::unique_ptr<QtImageCodec> m_imageCodec;
    std::unique_ptr<FreedesktopTrash> m_trash;
    std::unique_ptr<FfmpegVideoFrameExtractor> m_videoFrames;

    // Records the clean exit once the history is closed: declared before it, so it goes after.
    std::unique_ptr<HistoryCheckRecord> m_historyCheckRecord;
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<HistoryGuard> m_historyGuard;
    std::unique_ptr<HistoryCheck> m_historyCheck;
    std::unique_ptr<RowkitClipboardRepository> m_repository;
    std::unique_ptr<DesktopEntryDirectory> m_applications;
    std::unique_ptr<SettingsStore> m_settingsStore;

    // The clipboard engine: one tracker shared by the monitor and the writer, so the
    // history's own writes back to the clipboard are not recorded again.
    std::shared_ptr<OwnWriteTracker> m_ownWriteTracker;
    std::optional<HistoryMedia> m_media; // the three media folders
    std::unique_ptr<X11Pasteboard> m_pasteboard;
    std::unique_ptr<X11ClipboardChanges> m_clipboardChanges; // what the monitor reads
    std::unique_ptr<X11WindowSystem> m_windowSystem;
    std::unique_ptr<PasteboardMonitor> m_monitor;
    std::unique_ptr<PasteBackCoordinator> m_pasteBackCoordinator;
    std::unique_ptr<ClipboardListViewModel> m_listViewModel;
    std::unique_ptr<PanelWindowController> m_panelWindow;
    // Sweeps on a thread of its own, reading the storages above: declared after them, so it
    // stops first.
    std::unique_ptr<BackgroundRetentionSweep> m_retentionSweep;
    std::unique_ptr<ScheduledCall> m_retentionTimer;
    std::unique_ptr<LimitChangeSweep> m_limitChangeSweep;
    std::unique_ptr<NumberedShortcutsController> m_shortcutController;
    std::unique_ptr<MenuBarController> m_menuBarController;
    std::unique_ptr<OnboardingWindowController> m_onboardingWindowController;
    std::unique_ptr<SettingsWindowController> m_settingsWindowController;

    // What a quick-paste slot does: paste the history item at that 0-based index of the list
    // as the panel last filtered it. Set by the paste-back wiring; unset, a press does nothing.
    std::function<void(int)> m_pasteItemAtIndex;
    // What the panel shortcut does after logging: show or hide the history panel. Set once the
    // panel window exists; unset, a press only logs.
    std::function<void()> m_togglePanel;
};

} // namespace tolvi
