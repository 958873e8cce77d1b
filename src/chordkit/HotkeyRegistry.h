#pragma once

#include "chordkit/Shortcut.h"
#include "chordkit/ShortcutName.h"
#include "chordkit/ShortcutText.h"
#include "platform/GlobalKeyGrabber.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QEvent;

namespace tolvi {

class DefaultsStore;
class KeyboardLayout;
class NotificationBus;

// The global-hotkey registry: named shortcuts stored in the defaults, registered with the
// desktop through a GlobalKeyGrabber, and dispatched to key-down handlers on the GUI thread.
//
// A name's stored shortcut is the truth: dispatch compares the pressed chord with what each
// name with handlers holds now, so two names that hold one chord both fire. The registry
// holds one grab per distinct chord that a registered name needs and gives it back only when
// no such name needs it any more.
class HotkeyRegistry
{
public:
    // Posted on the notification bus after every stored change of a name, with no object and
    // the user-info key "name" holding the name's text.
    static inline const QString shortcutByNameDidChange =
        QStringLiteral("Chordkit_shortcutByNameDidChange");
    // Posted by the shortcut recorder when a recording starts or ends (user-info "isActive").
    static inline const QString recorderActiveStatusDidChange =
        QStringLiteral("Chordkit_recorderActiveStatusDidChange");

    HotkeyRegistry(DefaultsStore &defaults, NotificationBus &bus, GlobalKeyGrabber &grabber,
                   const KeyboardLayout &layout);
    ~HotkeyRegistry();
    HotkeyRegistry(const HotkeyRegistry &) = delete;
    HotkeyRegistry &operator=(const HotkeyRegistry &) = delete;

    // The registry of the process, over the standard defaults, the default notification
    // centre, the desktop's key grabber and the current keyboard layout; made on first use,
    // which must come after the QApplication is made (it picks the desktop's grabber then).
    static HotkeyRegistry &shared();

    // Makes the name known: when nothing at all is stored under its key and it has a default,
    // the default is stored as a set shortcut. Every operation below does this first.
    void declare(const ShortcutName &name);

    // The decoded stored shortcut, or none.
    std::optional<Shortcut> shortcut(const ShortcutName &name);
    // Stores the shortcut, moves the name's grab to it, posts the change notification.
    void setShortcut(const Shortcut &shortcut, const ShortcutName &name);
    // Does nothing when the name has no shortcut; otherwise stores the cleared form (false
    // for a name with a default, no entry without one), gives the grab back when no other
    // name needs it, and posts the change notification.
    void clearShortcut(const ShortcutName &name);

    // Runs `handler` on the GUI thread on every press of the name's current shortcut, after the
    // handlers added before it. Registers the name's shortcut with the desktop. Handlers stay
    // for the life of the registry.
    void addKeyDownHandler(const ShortcutName &name, std::function<void()> handler);

    // While paused no handler runs, and every grab is given back so that the chords reach the
    // focused window (the shortcut recorder needs to see them). Unpausing grabs them again.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    // The shortcut a key event gives: its key code and its Shift, Control, Alt and Super
    // modifiers. None for an event that is not a key press or release, or for a key that has
    // no virtual key code.
    std::optional<Shortcut> shortcutFromKeyEvent(const QEvent *event) const;

    // The shortcut as every surface shows it ("Shift+Super+V"), in the current layout.
    QString displayText(const Shortcut &shortcut) const;

    // Called with the shortcut's display text ("Super+1") each time the desktop refuses to
    // register a shortcut. Without a reporter the refusal goes to standard error.
    void setRefusalReporter(std::function<void(const QString &shortcutText)> reporter);
    std::optional<MenuKeyEquivalent> menuKeyEquivalent(const Shortcut &shortcut) const;

    // The title of the main-menu item whose key equivalent is this shortcut. The program has
    // no main menu on this desktop, so there is never one.
    std::optional<QString> menuItemTitleUsing(const Shortcut &shortcut) const;
    // Whether this desktop forbids the shortcut. Nothing is forbidden here.
    bool isDisallowed(const Shortcut &shortcut) const;
    // Whether the desktop keeps the shortcut for itself: another client (the window manager,
    // a desktop daemon) holds the grab, so ours would be refused. F12 alone never counts.
    bool isReservedBySystem(const Shortcut &shortcut);
    // Whether the desktop refused the grab of the name's stored shortcut, so that pressing it
    // does nothing. False when the name holds no shortcut, has no handler or set shortcut
    // registered with the desktop, or while the grabs are paused.
    bool isRefused(const ShortcutName &name);

private:
    void handlePress(HotKeyChord chord);
    void registerName(const ShortcutName &name);
    void syncGrabs();
    void postChange(const ShortcutName &name);

    DefaultsStore &m_defaults;
    NotificationBus &m_bus;
    GlobalKeyGrabber &m_grabber;
    const KeyboardLayout &m_layout;

    std::set<QString> m_declared;
    // Names whose shortcut is registered with the desktop, in the order they came.
    std::vector<ShortcutName> m_registeredNames;
    // Handlers per name text, in the order they were added.
    std::vector<std::pair<QString, std::vector<std::function<void()>>>> m_handlers;
    // Chords asked of the grabber, and whether it took them.
    std::map<HotKeyChord, bool> m_grabs;
    bool m_paused = false;
    std::function<void(const QString &)> m_refusalReporter;
};

} // namespace tolvi
