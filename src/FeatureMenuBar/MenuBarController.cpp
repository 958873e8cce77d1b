#include "FeatureMenuBar/MenuBarController.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FeatureMenuBar/AboutWindow.h"
#include "FeatureMenuBar/StatusIcon.h"
#include "FeatureMenuBar/updates/UpdaterController.h"
#include "chordkit/HotkeyRegistry.h"
#include "platform/DesktopWindows.h"
#include "system/NumberedPasteShortcut.h"
#include "system/PanelToggleShortcut.h"
#include "system/ShortcutNames.h"
#include "system/TolviLog.h"
#include "system/TolviWebsiteConfiguration.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

namespace tolvi {

namespace {

const QString service = QStringLiteral("MenuBarController");
constexpr int menuIconEdge = 16;
constexpr std::chrono::milliseconds trayDockingDelay{300};
const char entryIndexProperty[] = "tolviEntryIndex";

// Text shown beside a title in our own menu: an ampersand in it is a character, never a
// mnemonic mark (a layout may type one for a digit key).
QString keyColumnText(const QString &keyText)
{
    QString text = keyText;
    return text.replace(u'&', QStringLiteral("&&"));
}

// The icon's description for those who cannot see it. A StatusNotifierItem host is sent the
// application's name as the item's title; the window Qt docks into an XEmbed tray has no name
// of its own, so it is given this one (Qt makes that window only once a tray is there).
void describeTrayWindow(const QString &description)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->inherits("QSystemTrayIconSys"))
            continue;
        window->setWindowTitle(description);
        window->setAccessibleName(description);
    }
}

// An icon known to a desktop panel only by its name in the icon theme: the panel looks it up
// and draws it. What this program would draw of it is never shown.
class ThemeNamedIconEngine final : public QIconEngine
{
public:
    explicit ThemeNamedIconEngine(QString name) : m_name(std::move(name)) {}
    void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override {}
    QIconEngine *clone() const override { return new ThemeNamedIconEngine(m_name); }
    QString key() const override { return QStringLiteral("tolvi-theme-named"); }
    // What QIcon::name() answers: the exported menu sends the name alone.
    QString iconName() override { return m_name; }
    bool isNull() override { return false; }

private:
    QString m_name;
};

// The symbol as the host of an exported menu draws it: its symbolic icon by name when it is
// installed where the desktop finds icons, else none.
QIcon hostDrawnIcon(const QString &symbol)
{
    if (symbol.isEmpty())
        return {};
    const QString name = SymbolGlyphs::symbolicIconName(symbol);
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("icons/hicolor/scalable/actions/") + name +
                                   QStringLiteral(".svg"))
            .isEmpty())
        return {};
    return QIcon(new ThemeNamedIconEngine(name));
}

} // namespace

MenuBarController::Keys MenuBarController::Keys::fromRegistry()
{
    Keys keys;
    // The quick-paste and panel shortcut services own the lookup: the menu asks them, as the
    // panel's rows and search field do.
    keys.slotKey = [](int slot) -> std::optional<MenuKey> {
        const std::optional<quint64> flags = NumberedPasteShortcut::modifierFlags(slot);
        const std::optional<QString> text = NumberedPasteShortcut::displayString(slot);
        if (!flags || !text)
            return std::nullopt;
        return MenuKey{*text, Shortcut::fromEventFlags(
                                  ShortcutNames::digitKeyCodes[size_t(slot - 1)], *flags)};
    };
    keys.panelKey = []() -> std::optional<MenuKey> {
        const std::optional<MenuKeyEquivalent> equivalent =
            PanelToggleShortcut::menuKeyEquivalent();
        const std::optional<QString> text = PanelToggleShortcut::currentDisplayString();
        if (!equivalent || !text)
            return std::nullopt;
        return MenuKey{*text, equivalent->shortcut};
    };
    keys.text = [](const Shortcut &chord) { return HotkeyRegistry::shared().displayText(chord); };
    keys.chordOf = [](const QKeyEvent &event) {
        return HotkeyRegistry::shared().shortcutFromKeyEvent(&event);
    };
    return keys;
}

MenuBarController::MenuBarController(History history, std::unique_ptr<UpdaterController> updater,
                                     Keys keys, TrayForeground trayForeground,
                                     HostShowsMenus hostShowsMenus,
                                     WatchTrayColours watchTrayColours, QObject *parent)
    : QObject(parent)
    , m_history(std::move(history))
    , m_keys(std::move(keys))
    , m_trayForeground(std::move(trayForeground))
    , m_updater(std::move(updater))
    , m_statusItem(new QSystemTrayIcon(this))
{
    m_statusItem->setToolTip(QString());
    connect(m_statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The context menu opens by itself once it exists (our popup in an XEmbed tray, the
                // host's own where it is exported); any other click, and the first right click
                // before the menu was made, opens our popup of the same entries.
                if (reason != QSystemTrayIcon::Context || !m_menu)
                    popUpMenu();
            });
    // A host reads the menu as soon as the icon is registered; our own popup is made, and
    // drawn, only when it first opens.
    if (hostShowsMenus && hostShowsMenus())
        makeMenu();
    connect(&TolviThemeManager::shared(), &TolviThemeManager::changed, this, [this] {
        updateStatusIcon();
        // The entries' symbols are drawn in the menu's colours.
        if (m_built && !m_isMenuOpen)
            menuNeedsUpdate(true);
    });

    const QPointer<MenuBarController> self(this);
    m_updater->onPendingUpdateChanged = [self] {
        if (!self)
            return;
        self->updateStatusIcon();
        // An exported menu shows the update item as it is now when the host opens it.
        if (self->m_built && !self->m_isMenuOpen)
            self->menuNeedsUpdate();
    };
    updateStatusIcon();
    // An XEmbed tray may change its colours at any time, or be replaced by one in others:
    // the icon is drawn again in the colours of now, not only when the menu next closes.
    if (watchTrayColours) {
        m_trayColoursWatch = watchTrayColours([self] {
            if (!self)
                return;
            self->updateStatusIcon();
            // A tray that has just taken over gets its window from Qt as Qt hears of it, which
            // may be after us: that window is described a moment later.
            QTimer::singleShot(trayDockingDelay, self.get(), [self] {
                if (self)
                    self->updateStatusIcon();
            });
        });
    }
    // The menu is built when the history list arrives or changes, and at the latest once the
    // icon is shown, not here: start-up does not wait for it.
    m_updater->start();
}

MenuBarController::~MenuBarController()
{
    m_updater->onPendingUpdateChanged = nullptr;
    delete m_aboutWindow;
}

void MenuBarController::showStatusItem()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        const QString message = QStringLiteral(
            "No system tray is available: Tolvi keeps recording and its shortcuts work, but it "
            "shows no tray icon until a tray appears.");
        TolviLog::warning([&] { return message; }, service, LogCategories::menuBar);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::fflush(stderr);
    }
    // Shown even without a tray: the icon docks as soon as one appears.
    m_statusItem->show();
    // Now it is known whether a host or an XEmbed tray shows it, and in which colours.
    updateStatusIcon();
    // A host may ask for the menu before any history arrives: it finds the fixed entries. Our
    // own popup is filled as it opens; until then nothing of it is drawn.
    QTimer::singleShot(0, this, [this] {
        if (!m_built && !m_isMenuOpen && isMenuExported())
            menuNeedsUpdate();
    });
}

void MenuBarController::makeMenu()
{
    m_menu = std::make_unique<QMenu>();
    // The tray's menu: ours to track and rebuild only while it is our own popup. Exported, the
    // host's request to show it must find it current already, and its "closed" may never come.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        if (isMenuExported()) {
            captureFrontmostApp();
            return;
        }
        menuWillOpen();
        menuNeedsUpdate(true);
    });
    connect(m_menu.get(), &QMenu::aboutToHide, this, [this] {
        if (!isMenuExported())
            menuDidClose();
    });
    watchMenu(*m_menu);
    m_statusItem->setContextMenu(m_menu.get());
}

QMenu &MenuBarController::menu()
{
    if (!m_menu)
        makeMenu();
    return *m_menu;
}

QMenu *MenuBarController::ownPopup() const
{
    return isMenuExported() ? m_popup.get() : m_menu.get();
}

void MenuBarController::watchMenu(QMenu &menu)
{
    menu.installEventFilter(this);
    connect(&menu, &QMenu::hovered, this, &MenuBarController::menuWillHighlight);
}

QMenu &MenuBarController::popupMenu()
{
    if (!isMenuExported())
        return menu();
    // Beside an exported menu, our own popup exists once a click first asks for it.
    if (!m_popup) {
        m_popup = std::make_unique<QMenu>();
        connect(m_popup.get(), &QMenu::aboutToShow, this, [this] {
            menuWillOpen();
            menuNeedsUpdate(true);
        });
        connect(m_popup.get(), &QMenu::aboutToHide, this, &MenuBarController::menuDidClose);
        watchMenu(*m_popup);
    }
    return *m_popup;
}

void MenuBarController::popUpMenu()
{
    QMenu &menu = popupMenu();
    if (menu.isVisible())
        return;
    menu.popup(QCursor::pos());
}

void MenuBarController::captureFrontmostApp()
{
    // Before anything of ours can come forward: this is where a chosen item is pasted. A panel
    // or the desktop in front (some trays take the focus when clicked) is no place to paste:
    // the application found in front at the previous opening stands in for it.
    if (m_history.captureFrontmostApp) {
        const std::optional<RunningApp> front = m_history.captureFrontmostApp();
        if (!front || !desktopWindows::isDockOrDesktop(front->window))
            m_frontmostAtOpen = front;
    }
}

void MenuBarController::menuWillOpen()
{
    captureFrontmostApp();
    m_isMenuOpen = true;
}

void MenuBarController::menuDidClose()
{
    m_isMenuOpen = false;
    updateStatusIcon();
    // What changed while our popup was open reaches an exported menu now; after the chosen
    // entry has acted, whose action must outlive this.
    if (isMenuExported()) {
        QTimer::singleShot(0, this, [this] {
            if (!m_isMenuOpen)
                menuNeedsUpdate();
        });
    }
}

void MenuBarController::historyDidChange()
{
    // An exported menu must be current before the host asks to show it; our own popup is
    // rebuilt whole as it opens, and kept current only once it has been built.
    if (!m_isMenuOpen && (m_built || isMenuExported()))
        menuNeedsUpdate();
}

void MenuBarController::menuNeedsUpdate(bool force)
{
    StatusMenuInputs inputs;
    if (m_history.fetchQuickAccessItems)
        inputs.recentItems = m_history.fetchQuickAccessItems(StatusMenuModel::recentItemLimit);
    inputs.slotKey = m_keys.slotKey;
    inputs.panelKey = m_keys.panelKey ? m_keys.panelKey() : std::nullopt;
    if (const auto &pending = m_updater->pendingUpdate())
        inputs.pendingUpdateVersion = pending->version;
    inputs.pendingUpdateCanBeInstalled = m_updater->pendingUpdateCanBeInstalled();
    inputs.keyText = m_keys.text;
    QList<StatusMenuEntry> entries = StatusMenuModel::build(inputs);

    const bool exported = isMenuExported();
    const bool changed = !m_built || exported != m_builtExported || entries != m_entries;
    if (!changed && !force)
        return;
    m_entries = std::move(entries);
    m_built = true;
    m_builtExported = exported;
    if (exported) {
        // A host is sent a new layout only when there is something new to show.
        if (changed)
            fillMenu(menu(), true);
        if (m_popup)
            fillMenu(*m_popup, false);
    } else {
        fillMenu(menu(), false);
        if (m_popup)
            m_popup->clear();
    }
    emit menuRebuilt();
}

void MenuBarController::fillMenu(QMenu &menu, bool exported)
{
    menu.clear();
    const qreal ratio = menu.devicePixelRatioF();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const StatusMenuEntry &entry = m_entries.at(i);
        if (entry.isSeparator()) {
            menu.addSeparator();
            continue;
        }
        QString text = menuText(entry.title, exported);
        // Our own menu shows the key right-aligned after a tab, and acts on it while open
        // (eventFilter). An exported menu shows none: the host holds the keyboard while it
        // shows the menu, so no key could reach us.
        if (entry.key && !exported)
            text += QLatin1Char('\t') + keyColumnText(entry.key->text);
        auto *action = menu.addAction(text);
        action->setProperty(entryIndexProperty, int(i));
        // An exported menu is drawn by the host in colours of its own that no protocol tells
        // us (a dark panel's menu under a light desktop theme, say): symbols drawn in ours
        // could vanish there. It names installed symbolic icons instead, which the host draws
        // in its own text colour, and goes without symbols where they are not installed.
        if (exported) {
            action->setIcon(hostDrawnIcon(entry.symbol));
        } else if (entry.item) {
            action->setIcon(quickAccessIcon(menu, action, false));
        } else {
            action->setIcon(
                SymbolGlyphs::menuEntryIcon(entry.symbol, menuIconEdge, menu.palette(), ratio));
        }
        connect(action, &QAction::triggered, this, [this, action] { triggerEntry(action); });
    }
}

std::unique_ptr<TrayColors::Watch>
MenuBarController::followTrayColours(std::function<void()> changed)
{
    return TrayColors::watch(std::move(changed));
}

bool MenuBarController::isMenuExported() const
{
    // Shown through a StatusNotifierItem host, the menu is sent over D-Bus (dbusmenu) and
    // drawn by the panel; with an XEmbed tray it is our own popup.
    return m_menu && m_menu->platformMenu() != nullptr;
}

QString MenuBarController::menuText(const QString &title, bool exported)
{
    // Copied text is shown as it is: neither an ampersand (our menu's mnemonic mark) nor an
    // underscore (dbusmenu's) makes a mnemonic.
    QString text = title;
    if (!exported)
        return text.replace(u'&', QStringLiteral("&&"));
    // Exported, dbusmenu reads "__" as an underscore. Qt turns the first ampersand of the
    // text into dbusmenu's mark and leaves the others: a leading one takes that turn, and
    // the title's own ampersands stay as they are.
    text.replace(u'_', QStringLiteral("__"));
    if (text.contains(u'&'))
        text.prepend(u'&');
    return text;
}

QIcon MenuBarController::quickAccessIcon(const QMenu &menu, const QAction *action,
                                         bool highlighted) const
{
    const int index = action->property(entryIndexProperty).toInt();
    if (index < 0 || index >= m_entries.size() || !m_entries.at(index).item)
        return {};
    const QColor colour =
        menu.palette().color(highlighted ? QPalette::HighlightedText : QPalette::Text);
    const QString &symbol = m_entries.at(index).symbol;
    if (!SymbolGlyphs::contains(symbol))
        return {};
    return QIcon(SymbolGlyphs::pixmap(symbol, menuIconEdge, colour, menu.devicePixelRatioF()));
}

void MenuBarController::menuWillHighlight(QAction *highlighted)
{
    // Only our own popup: a host draws an exported menu's highlight itself, and new icons for
    // each hovered entry would only be sent over the bus.
    QMenu *menu = ownPopup();
    if (!menu || (highlighted && highlighted->parent() != menu))
        return;
    for (QAction *action : menu->actions()) {
        const QVariant index = action->property(entryIndexProperty);
        if (!index.isValid() || !m_entries.value(index.toInt()).item)
            continue;
        action->setIcon(quickAccessIcon(*menu, action, action == highlighted));
    }
}

bool MenuBarController::eventFilter(QObject *watched, QEvent *event)
{
    // Our popup holds the keyboard while it is open: its keys are read here, since a
    // shortcut of an action in a popup that never has the focus would never fire.
    QMenu *menu = ownPopup();
    if (event->type() == QEvent::KeyPress && menu && watched == menu &&
        handleMenuKey(*menu, *static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool MenuBarController::handleMenuKey(QMenu &menu, const QKeyEvent &event)
{
    if (!m_keys.chordOf)
        return false;
    const std::optional<Shortcut> chord = m_keys.chordOf(event);
    if (!chord)
        return false;
    for (QAction *action : menu.actions()) {
        const QVariant index = action->property(entryIndexProperty);
        if (!index.isValid())
            continue;
        const std::optional<MenuKey> &key = m_entries.value(index.toInt()).key;
        if (!key || key->chord != *chord)
            continue;
        // Closed first, as a click closes it: a paste goes to the application in front.
        menu.hide();
        triggerEntry(action);
        return true;
    }
    return false;
}

void MenuBarController::triggerEntry(QAction *action)
{
    const QVariant index = action->property(entryIndexProperty);
    if (!index.isValid() || index.toInt() >= m_entries.size())
        return;
    switch (m_entries.at(index.toInt()).action) {
    case StatusMenuEntry::Action::pasteQuickAccessItem:
        pasteQuickAccessItem(action);
        break;
    case StatusMenuEntry::Action::toggle:
        toggle();
        break;
    case StatusMenuEntry::Action::showAbout:
        showAbout();
        break;
    case StatusMenuEntry::Action::openSettings:
        openSettings();
        break;
    case StatusMenuEntry::Action::openHelp:
        openHelp();
        break;
    case StatusMenuEntry::Action::checkForUpdates:
        checkForUpdates();
        break;
    case StatusMenuEntry::Action::quit:
        quit();
        break;
    case StatusMenuEntry::Action::none:
        break;
    }
}

void MenuBarController::toggle()
{
    const bool visible = m_panel.isVisible && m_panel.isVisible();
    TolviLog::debug(
        [&] {
            return QStringLiteral("toggle(): panelController.isVisible=") +
                   (visible ? QStringLiteral("true") : QStringLiteral("false"));
        },
        service, LogCategories::menuBar);
    if (m_panel.toggle)
        m_panel.toggle();
}

void MenuBarController::pasteQuickAccessItem(QAction *sender)
{
    if (!sender)
        return;
    const QVariant index = sender->property(entryIndexProperty);
    if (!index.isValid() || index.toInt() >= m_entries.size())
        return;
    const std::optional<ClipboardItem> &item = m_entries.at(index.toInt()).item;
    if (!item || !m_history.pasteBack)
        return;
    std::optional<RunningApp> frontmost = m_frontmostAtOpen;
    if (!frontmost && m_history.captureFrontmostApp)
        frontmost = m_history.captureFrontmostApp();
    m_history.pasteBack(*item, frontmost);
}

void MenuBarController::showAbout()
{
    if (!m_aboutWindow)
        m_aboutWindow = new AboutWindow();
    bringToFront(m_aboutWindow);
}

void MenuBarController::openSettings()
{
    if (onOpenSettings)
        onOpenSettings();
}

void MenuBarController::openHelp()
{
    TolviWebsiteConfiguration::openHelp();
}

void MenuBarController::checkForUpdates()
{
    m_updater->checkForUpdates();
}

void MenuBarController::quit()
{
    // exit(), not quit(): quit() first asks every visible window to close and gives up when
    // one refuses, as the settings window does (closing it only hides it).
    QCoreApplication::exit(0);
}

void MenuBarController::updateStatusIcon()
{
    // The icon is never swapped under an open menu; closing it brings the change.
    if (m_isMenuOpen)
        return;
    // The icon follows the panel, not the program's appearance. A host is sent the themed
    // symbolic name too, which it draws in its own text colour; an XEmbed tray that names its
    // colour gets the mark in it. The badge exists only in the drawn picture.
    const std::optional<UpdateOffer> &pending = m_updater->pendingUpdate();
    m_iconIsBadged = pending.has_value();
    const bool exported = isMenuExported();
    const std::optional<QColor> trayColour =
        !exported && m_trayForeground ? m_trayForeground() : std::nullopt;
    m_iconLook = trayColour ? StatusIcon::Look::inTrayColor(*trayColour)
                            : StatusIcon::Look::forUnknownPanel();
    const QString themedName = exported && !m_iconIsBadged && StatusIcon::isSymbolicIconInstalled()
                                   ? StatusIcon::symbolicIconName
                                   : QString();
    m_statusItem->setIcon(StatusIcon::icon(m_iconLook, m_iconIsBadged, themedName));
    describeTrayWindow(m_iconIsBadged ? QStringLiteral("Tolvi, update available")
                                      : QStringLiteral("Tolvi"));
    m_statusItem->setToolTip(pending ? QStringLiteral("Tolvi ") + pending->version +
                                           QStringLiteral(" is ready to install")
                                     : QString());
}

} // namespace tolvi
