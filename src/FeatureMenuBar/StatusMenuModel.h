#pragma once

#include "chordkit/Shortcut.h"
#include "models/ClipboardItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tolvi {

// A key equivalent as a menu shows it: the text beside the title ("Super+3", "Ctrl+Q") and
// the chord that chooses the item while the menu is open.
struct MenuKey
{
    QString text;
    Shortcut chord;
    bool operator==(const MenuKey &) const = default;
};

// One line of the status menu, as decided before any widget is made.
struct StatusMenuEntry
{
    enum class Action {
        none, // a separator
        pasteQuickAccessItem,
        toggle,
        showAbout,
        openSettings,
        openHelp,
        checkForUpdates,
        quit,
    };

    Action action = Action::none;
    QString title;
    // The symbol drawn beside the title; empty for none.
    QString symbol;
    std::optional<MenuKey> key;
    // The history item a recent entry stands for.
    std::optional<ClipboardItem> item;

    bool isSeparator() const { return action == Action::none; }
    bool operator==(const StatusMenuEntry &) const = default;
};

// What the status menu is built from at the moment it opens.
struct StatusMenuInputs
{
    // The first items of the history order; only the first nine are shown.
    QList<ClipboardItem> recentItems;
    // The key equivalent of quick-paste slot 1-9; none when the slot has no shortcut.
    std::function<std::optional<MenuKey>(int slot)> slotKey;
    // The panel shortcut as a key equivalent; none when cleared or without one.
    std::optional<MenuKey> panelKey;
    // The display version of the update waiting to be installed; none when there is none.
    std::optional<QString> pendingUpdateVersion;
    // Whether the pending update has something to install (a file to download, or one
    // downloaded already), rather than only a release page.
    bool pendingUpdateCanBeInstalled = false;
    // The text of a chord, for the keys of "Settings…" and "Quit Tolvi"; without it those
    // items show no key.
    std::function<QString(const Shortcut &)> keyText;
};

namespace StatusMenuModel {

inline constexpr int recentItemLimit = 9;
// The keys of "Settings…" and "Quit Tolvi" while the menu is open: Ctrl with the comma key
// and with Q (virtual key codes 43 and 12).
inline constexpr Shortcut settingsChord{43, CarbonModifier::control};
inline constexpr Shortcut quitChord{12, CarbonModifier::control};
// Titles of more user-perceived characters than this are cut to this many and "…".
inline constexpr int titleLimit = 16;

// Up to nine recent entries (and a separator after them when there are any), then the fixed
// commands: "Clipboard History", a separator, "About Tolvi", "Settings…", "Help", the update
// item, a separator and "Quit Tolvi".
QList<StatusMenuEntry> build(const StatusMenuInputs &inputs);

// The preview title as a menu shows it: whole up to 16 grapheme clusters, else its first 16
// followed by "…".
QString menuTitle(const QString &previewTitle);

// The update item: "Check for Updates…" without a pending update; with one, "Install Update
// <version>…" when it has something to install, else "View Update <version>…" (its release
// page). Installing never restarts Tolvi: the downloaded file is shown to the user.
StatusMenuEntry updateEntry(const std::optional<QString> &pendingUpdateVersion,
                            bool canBeInstalled);

} // namespace StatusMenuModel
} // namespace tolvi
