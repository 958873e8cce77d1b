#pragma once

#include "FeatureMenuBar/AboutWindow.h"
#include "FeatureMenuBar/StatusIcon.h"
#include "FeatureMenuBar/StatusMenuModel.h"
#include "platform/TrayColors.h"
#include "platform/TrayMenuHost.h"
#include "platform/WindowSystem.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QKeyEvent;
class QMenu;
class QSystemTrayIcon;

namespace tolvi {

class UpdaterController;

// The program's presence in the tray: the status icon (with a badge while an update is
// pending) and the status menu. The menu offers the nine most recent history items for
// pasting, then the history panel, About, Settings, Help, the update check and Quit.
//
// Where the tray is an XEmbed one, the menu is our own popup, rebuilt as it opens, for a left
// and a right click alike; its keys choose entries while it is open. Where a StatusNotifierItem
// host shows the menu, the host draws it and holds the keyboard while it is open, and it may
// never say that it closed it: that menu is kept current whenever what it shows changes (never
// rebuilt on the host's request to show it, which would change it under the host), carries no
// keys (none could reach us), and its opening is not tracked. A left click on such an icon
// opens our own popup of the same entries, with its working keys.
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

    // The keys the menu shows and acts on; by default those of the stored global shortcuts,
    // read through the quick-paste and panel shortcut services.
    struct Keys
    {
        std::function<std::optional<MenuKey>(int slot)> slotKey;
        std::function<std::optional<MenuKey>()> panelKey;
        // The text of a chord (for the fixed commands' keys).
        std::function<QString(const Shortcut &)> text;
        // The chord a key press makes; none for a press that makes none.
        std::function<std::optional<Shortcut>(const QKeyEvent &)> chordOf;
        static Keys fromRegistry();
    };

    // The colour an XEmbed tray asks its icons to be drawn in; none when unknown.
    using TrayForeground = std::function<std::optional<QColor>()>;
    // Starts following that colour: calls back whenever it may have changed.
    using WatchTrayColours =
        std::function<std::unique_ptr<TrayColors::Watch>(std::function<void()> changed)>;
    // Whether a StatusNotifierItem host will show the menu: it is then made (and kept
    // current) from the start, since the host reads it without asking first.
    using HostShowsMenus = std::function<bool()>;

    MenuBarController(History history, std::unique_ptr<UpdaterController> updater,
                      Keys keys = Keys::fromRegistry(),
                      TrayForeground trayForeground = TrayColors::foreground,
                      HostShowsMenus hostShowsMenus = TrayMenuHost::showsMenus,
                      WatchTrayColours watchTrayColours = followTrayColours,
                      QObject *parent = nullptr);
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

    // The history changed: the menu is rebuilt unless our own popup is open.
    void historyDidChange();

    QSystemTrayIcon &statusItem() const { return *m_statusItem; }
    // The tray's menu: exported to a StatusNotifierItem host, or our own popup in an XEmbed
    // tray, where it is made when it first opens.
    QMenu &menu();
    // The menu a click on the icon opens as our own popup: the tray's menu, unless that one
    // is exported.
    QMenu &popupMenu();
    UpdaterController &updaterController() const { return *m_updater; }
    AboutWindow *aboutWindow() const { return m_aboutWindow; }
    bool isMenuOpen() const { return m_isMenuOpen; }
    // The application that was in front when the menu opened.
    const std::optional<RunningApp> &frontmostAppAtOpen() const { return m_frontmostAtOpen; }

    // Menu delegate steps, also driven by tests. menuNeedsUpdate() rebuilds the menus when
    // what they show changed (or always, with `force`).
    void menuNeedsUpdate(bool force = false);
    void menuWillOpen();
    void menuDidClose();
    void menuWillHighlight(QAction *action);
    void updateStatusIcon();

    // The tray's own colours, followed live (TrayColors::watch).
    static std::unique_ptr<TrayColors::Watch> followTrayColours(std::function<void()> changed);

    // True when a StatusNotifierItem host shows the menu (exported over D-Bus).
    bool isMenuExported() const;
    // An entry's title as menu text: copied text shows as it is, never as a mnemonic.
    static QString menuText(const QString &title, bool exported);

    // The icon shown now: whether it carries the badge, and how the mark is drawn.
    bool statusIconIsBadged() const { return m_iconIsBadged; }
    const StatusIcon::Look &statusIconLook() const { return m_iconLook; }

signals:
    // For tests and diagnostics: the menu was rebuilt.
    void menuRebuilt();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void popUpMenu();
    // Our own popup as it is now: none while it has not been made.
    QMenu *ownPopup() const;
    // Makes the tray's menu and hands it to the status item.
    void makeMenu();
    // Our keys and highlight colours for a menu of ours.
    void watchMenu(QMenu &menu);
    void captureFrontmostApp();
    void fillMenu(QMenu &menu, bool exported);
    QIcon quickAccessIcon(const QMenu &menu, const QAction *action, bool highlighted) const;
    void triggerEntry(QAction *action);
    // Whether the key press chose an entry of our open popup (which then closes and acts).
    bool handleMenuKey(QMenu &menu, const QKeyEvent &event);

    History m_history;
    Keys m_keys;
    TrayForeground m_trayForeground;
    std::unique_ptr<TrayColors::Watch> m_trayColoursWatch;
    Panel m_panel;
    std::unique_ptr<UpdaterController> m_updater;
    // Made at start-up for a StatusNotifierItem host, else on the first click.
    std::unique_ptr<QMenu> m_menu;
    // Our own popup beside an exported tray menu; made on the first click that opens it.
    std::unique_ptr<QMenu> m_popup;
    QSystemTrayIcon *m_statusItem;
    QPointer<AboutWindow> m_aboutWindow;
    bool m_isMenuOpen = false;
    bool m_iconIsBadged = false;
    StatusIcon::Look m_iconLook = StatusIcon::Look::forUnknownPanel();
    std::optional<RunningApp> m_frontmostAtOpen;
    QList<StatusMenuEntry> m_entries;
    bool m_built = false;
    bool m_builtExported = false;
};

} // namespace tolvi
