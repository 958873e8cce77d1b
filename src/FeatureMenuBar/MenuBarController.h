#pragma once

#include "FeatureMenuBar/AboutWindow.h"
#include "FeatureMenuBar/StatusMenuModel.h"
#include "platform/WindowSystem.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tolvi {

class UpdaterController;

// The program's presence in the tray: the status icon (with a badge while an update is
// pending) and the status menu, rebuilt whenever it opens and whenever the history changes
// (some trays read the menu before showing it). The menu offers the nine most recent history
// items for pasting, then the history panel, About, Settings, Help, the update check and Quit.
class MenuBarController : public QObject
{
    Q_OBJECT
public:
    // What the menu needs of the history list: its first items in the history order, and
    // pasting one of them into a given application.
    struct History
    {
        std::function<QList<ClipboardItem>(int limit)> fetchQuickAccessItems;
        std::function<void(const ClipboardItem &, const std::optional<RunningApp> &)> pasteBack;
        std::function<std::optional<RunningApp>()> captureFrontmostApp;
    };

    // What the fixed items reach that lives elsewhere.
    struct Panel
    {
        std::function<void()> toggle;
        std::function<bool()> isVisible;
    };

    // The key equivalents the menu shows; by default those of the stored global shortcuts.
    struct Keys
    {
        std::function<std::optional<MenuKey>(int slot)> slotKey;
        std::function<std::optional<MenuKey>()> panelKey;
        static Keys fromRegistry();
    };

    MenuBarController(History history, std::unique_ptr<UpdaterController> updater,
                      Keys keys = Keys::fromRegistry(), QObject *parent = nullptr);
    ~MenuBarController() override;

    // Shows the icon in the tray. A desktop without a tray gets a log line, and the rest of
    // the program carries on without the icon.
    void showStatusItem();

    // The panel's toggle; set once the panel window exists.
    void setPanel(Panel panel) { m_panel = std::move(panel); }
    // Opens the settings window; set by start-up.
    std::function<void()> onOpenSettings;

    // Actions of the menu items.
    void toggle();
    void pasteQuickAccessItem(QAction *sender);
    void showAbout();
    void openSettings();
    void openHelp();
    void checkForUpdates();
    void quit();

    // The history changed: the menu is rebuilt unless it is open.
    void historyDidChange();

    QSystemTrayIcon &statusItem() const { return *m_statusItem; }
    QMenu &menu() const { return *m_menu; }
    UpdaterController &updaterController() const { return *m_updater; }
    AboutWindow *aboutWindow() const { return m_aboutWindow; }
    bool isMenuOpen() const { return m_isMenuOpen; }
    // The application that was in front when the menu opened.
    const std::optional<RunningApp> &frontmostAppAtOpen() const { return m_frontmostAtOpen; }

    // Menu delegate steps, also driven by tests.
    void menuNeedsUpdate();
    void menuWillOpen();
    void menuDidClose();
    void menuWillHighlight(QAction *action);
    void updateStatusIcon();

    // True when a StatusNotifierItem host shows the menu (exported over D-Bus).
    bool isMenuExported() const;
    // An entry's title as menu text: copied text shows as it is, never as a mnemonic.
    static QString menuText(const QString &title, bool exported);

    // The icon shown now and whether it carries the badge.
    bool statusIconIsBadged() const { return m_iconIsBadged; }

signals:
    // For tests and diagnostics: the menu was rebuilt.
    void menuRebuilt();

private:
    void popUpMenu();
    QIcon quickAccessIcon(const QAction *action, bool highlighted) const;
    void triggerEntry(QAction *action);

    History m_history;
    Keys m_keys;
    Panel m_panel;
    std::unique_ptr<UpdaterController> m_updater;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_statusItem;
    QPointer<AboutWindow> m_aboutWindow;
    bool m_isMenuOpen = false;
    bool m_iconIsBadged = false;
    std::optional<RunningApp> m_frontmostAtOpen;
    QList<StatusMenuEntry> m_entries;
};

} // namespace tolvi
