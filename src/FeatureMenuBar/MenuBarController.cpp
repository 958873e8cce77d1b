#include "FeatureMenuBar/MenuBarController.h"

#include "FeatureMenuBar/AboutWindow.h"
#include "FeatureMenuBar/MenuSymbols.h"
#include "FeatureMenuBar/StatusIcon.h"
#include "FeatureMenuBar/UpdaterController.h"
#include "DesignSystem/TolviThemeManager.h"
#include "chordkit/HotkeyRegistry.h"
#include "system/PanelToggleShortcut.h"
#include "system/ShortcutNames.h"
#include "system/TolviLog.h"
#include "system/TolviWebsiteConfiguration.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <cstdio>

namespace tolvi {

namespace {

const QString service = QStringLiteral("MenuBarController");
constexpr int menuIconEdge = 16;
const char entryIndexProperty[] = "tolviEntryIndex";

std::optional<MenuKey> registryKey(const ShortcutName &name)
{
    HotkeyRegistry &registry = HotkeyRegistry::shared();
    const std::optional<Shortcut> shortcut = registry.shortcut(name);
    if (!shortcut)
        return std::nullopt;
    const std::optional<MenuKeyEquivalent> equivalent = registry.menuKeyEquivalent(*shortcut);
    if (!equivalent)
        return std::nullopt;
    return MenuKey{registry.displayText(*shortcut), equivalent->keySequence};
}

} // namespace

MenuBarController::Keys MenuBarController::Keys::fromRegistry()
{
    Keys keys;
    keys.slotKey = [](int slot) -> std::optional<MenuKey> {
        if (slot < 1 || slot > int(ShortcutNames::numberedPasteSlots.size()))
            return std::nullopt;
        return registryKey(ShortcutNames::numberedPasteSlots[slot - 1]);
    };
    keys.panelKey = [] { return registryKey(ShortcutNames::togglePanel); };
    return keys;
}

MenuBarController::MenuBarController(History history, std::unique_ptr<UpdaterController> updater,
                                     Keys keys, QObject *parent)
    : QObject(parent), m_history(std::move(history)), m_keys(std::move(keys)),
      m_updater(std::move(updater)), m_menu(std::make_unique<QMenu>()),
      m_statusItem(new QSystemTrayIcon(this))
{
    m_statusItem->setContextMenu(m_menu.get());
    m_statusItem->setToolTip(QString());
    connect(m_statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
        // The context menu opens by itself; any other click opens the same menu.
        if (reason != QSystemTrayIcon::Context)
            popUpMenu();
    });
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        menuWillOpen();
        menuNeedsUpdate();
    });
    connect(m_menu.get(), &QMenu::aboutToHide, this, &MenuBarController::menuDidClose);
    connect(m_menu.get(), &QMenu::hovered, this, &MenuBarController::menuWillHighlight);
    connect(&TolviThemeManager::shared(), &TolviThemeManager::changed, this,
            &MenuBarController::updateStatusIcon);

    const QPointer<MenuBarController> self(this);
    m_updater->onPendingUpdateChanged = [self] {
        if (self)
            self->updateStatusIcon();
    };
    updateStatusIcon();
    // The menu is built when it opens and when the history list arrives or changes, not here:
    // start-up does not wait for it.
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
}

void MenuBarController::popUpMenu()
{
    if (m_menu->isVisible())
        return;
    m_menu->popup(QCursor::pos());
}

void MenuBarController::menuWillOpen()
{
    // Before anything of ours can come forward: this is where a chosen item is pasted. A panel
    // or the desktop in front (some trays take the focus when clicked) is no place to paste:
    // the application found in front at the previous opening stands in for it.
    if (m_history.captureFrontmostApp) {
        const std::optional<RunningApp> front = m_history.captureFrontmostApp();
        if (!front || !isDockOrDesktopWindow(front->window))
            m_frontmostAtOpen = front;
    }
    m_isMenuOpen = true;
}

void MenuBarController::menuDidClose()
{
    m_isMenuOpen = false;
    updateStatusIcon();
}

void MenuBarController::historyDidChange()
{
    if (!m_isMenuOpen)
        menuNeedsUpdate();
}

void MenuBarController::menuNeedsUpdate()
{
    StatusMenuInputs inputs;
    if (m_history.fetchQuickAccessItems)
        inputs.recentItems = m_history.fetchQuickAccessItems(StatusMenuModel::recentItemLimit);
    inputs.slotKey = m_keys.slotKey;
    inputs.panelKey = m_keys.panelKey ? m_keys.panelKey() : std::nullopt;
    if (const auto &pending = m_updater->pendingUpdate())
        inputs.pendingUpdateVersion = pending->version;
    inputs.automaticallyDownloadsUpdates = m_updater->automaticallyDownloadsUpdates();
    m_entries = StatusMenuModel::build(inputs);

    m_menu->clear();
    const qreal ratio = m_menu->devicePixelRatioF();
    const bool exported = isMenuExported();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const StatusMenuEntry &entry = m_entries.at(i);
        if (entry.isSeparator()) {
            m_menu->addSeparator();
            continue;
        }
        auto *action = m_menu->addAction(menuText(entry.title, exported));
        action->setProperty(entryIndexProperty, int(i));
        if (entry.item) {
            action->setIcon(quickAccessIcon(action, false));
        } else {
            action->setIcon(MenuSymbols::menuIcon(entry.symbol, menuIconEdge, m_menu->palette(), ratio));
        }
        if (entry.key) {
            // Our own menu shows the title, a tab and the key text right-aligned; a panel that
            // draws the menu itself shows the key from the shortcut in its own terms. The key
            // chooses the item while the menu is open.
            if (!exported)
                action->setText(menuText(entry.title, false) + QLatin1Char('\t') + entry.key->text);
            action->setShortcut(entry.key->sequence);
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        connect(action, &QAction::triggered, this, [this, action] { triggerEntry(action); });
    }
    emit menuRebuilt();
}

bool MenuBarController::isMenuExported() const
{
    // Shown through a StatusNotifierItem host, the menu is sent over D-Bus (dbusmenu) and
    // drawn by the panel; with an XEmbed tray it is our own popup.
    return m_menu->platformMenu() != nullptr;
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

QIcon MenuBarController::quickAccessIcon(const QAction *action, bool highlighted) const
{
    const int index = action->property(entryIndexProperty).toInt();
    if (index < 0 || index >= m_entries.size() || !m_entries.at(index).item)
        return {};
    const QColor colour = m_menu->palette().color(highlighted ? QPalette::HighlightedText : QPalette::Text);
    const auto pixmap = MenuSymbols::pixmap(
        StatusMenuModel::quickAccessSymbol(m_entries.at(index).item->kind), menuIconEdge, colour,
        m_menu->devicePixelRatioF());
    return pixmap ? QIcon(*pixmap) : QIcon();
}

void MenuBarController::menuWillHighlight(QAction *highlighted)
{
    // A panel draws an exported menu's highlight itself; new icons for each hovered entry
    // would only be sent over the bus.
    if (isMenuExported())
        return;
    for (QAction *action : m_menu->actions()) {
        const int index = action->property(entryIndexProperty).toInt();
        if (!action->property(entryIndexProperty).isValid() || !m_entries.value(index).item)
            continue;
        action->setIcon(quickAccessIcon(action, action == highlighted));
    }
}

void MenuBarController::triggerEntry(QAction *action)
{
    const QVariant index = action->property(entryIndexProperty);
    if (!index.isValid() || index.toInt() >= m_entries.size())
        return;
    switch (m_entries.at(index.toInt()).action) {
    case StatusMenuEntry::Action::pasteQuickAccessItem: pasteQuickAccessItem(action); break;
    case StatusMenuEntry::Action::toggle: toggle(); break;
    case StatusMenuEntry::Action::showAbout: showAbout(); break;
    case StatusMenuEntry::Action::openSettings: openSettings(); break;
    case StatusMenuEntry::Action::openHelp: openHelp(); break;
    case StatusMenuEntry::Action::checkForUpdates: checkForUpdates(); break;
    case StatusMenuEntry::Action::quit: quit(); break;
    case StatusMenuEntry::Action::none: break;
    }
}

void MenuBarController::toggle()
{
    const bool visible = m_panel.isVisible && m_panel.isVisible();
    TolviLog::debug(
        [&] {
            return QStringLiteral("toggle(): panelController.isVisible=")
                + (visible ? QStringLiteral("true") : QStringLiteral("false"));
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

void MenuBarController::openHelp() { TolviWebsiteConfiguration::openHelp(); }

void MenuBarController::checkForUpdates() { m_updater->checkForUpdates(); }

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
    const bool isDark = TolviThemeManager::shared().isDarkAppearance();
    const std::optional<UpdateOffer> &pending = m_updater->pendingUpdate();
    m_iconIsBadged = pending.has_value();
    m_statusItem->setIcon(StatusIcon::icon(isDark, m_iconIsBadged));
    m_statusItem->setToolTip(pending ? QStringLiteral("Tolvi ") + pending->version
                                           + QStringLiteral(" is ready to install")
                                     : QString());
}

} // namespace tolvi
