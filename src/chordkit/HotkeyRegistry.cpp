/*
 * Keeps global shortcuts by name. Each name's shortcut lives in the defaults store under its
 * StoredShortcut key, and the registry grabs the matching key chords through a GlobalKeyGrabber.
 * setShortcut, clearShortcut, addKeyDownHandler and setPaused each change the store or the state
 * and then call syncGrabs. syncGrabs brings m_grabs, which maps each chord to whether its grab
 * succeeded, in line with the stored shortcuts of the registered names. A press from the grabber
 * reaches handlePress, which reads the store again and runs every handler whose stored chord
 * matches.
 */
#include "chordkit/HotkeyRegistry.h"

#include "chordkit/StoredShortcut.h"
#include "platform/DefaultsStore.h"
#include "platform/KeyboardLayout.h"
#include "platform/NotificationBus.h"

#include <QKeyEvent>

#include <algorithm>
#include <cstdio>

namespace tolvi {
namespace {

// The chord is the key code and modifiers alone, so two names that store the same shortcut share
// one grab, and both names' handlers fire on it.
HotKeyChord chordOf(const Shortcut &shortcut)
{
    return HotKeyChord{shortcut.carbonKeyCode, shortcut.carbonModifiers};
}

constexpr int f12KeyCode = 111;

} // namespace

HotkeyRegistry::HotkeyRegistry(DefaultsStore &defaults, NotificationBus &bus,
                               GlobalKeyGrabber &grabber, const KeyboardLayout &layout)
    : m_defaults(defaults), m_bus(bus), m_grabber(grabber), m_layout(layout)
{
    // The handler captures this; the destructor clears it before the registry goes, so the grabber
    // is not left holding a call into a destroyed object.
    m_grabber.setPressHandler([this](HotKeyChord chord) { handlePress(chord); });
}

HotkeyRegistry::~HotkeyRegistry()
{
    m_grabber.setPressHandler({});
    // Only chords whose grab succeeded are released; a refused chord was never held.
    for (const auto &[chord, taken] : m_grabs) {
        if (taken)
            m_grabber.ungrab(chord);
    }
}

HotkeyRegistry &HotkeyRegistry::shared()
{
    // Both are function-local statics, and the grabber is built first, so it is destroyed after
    // the registry and still exists when the registry's destructor ungrabs.
    static const std::unique_ptr<GlobalKeyGrabber> grabber =
        GlobalKeyGrabber::createForApplication();
    static HotkeyRegistry registry(DefaultsStore::standard(), NotificationBus::defaultCenter(),
                                   *grabber, KeyboardLayout::current());
    return registry;
}

void HotkeyRegistry::declare(const ShortcutName &name)
{
    // m_declared makes the rest run at most once per name in a run.
    if (!m_declared.insert(name.rawValue).second)
        return;
    // Only when nothing at all is stored: a false left by clearing must survive restarts.
    const QString key = StoredShortcut::key(name.rawValue);
    if (name.defaultShortcut && !m_defaults.contains(key))
        m_defaults.setObject(key, StoredShortcut::encode(*name.defaultShortcut));
}

std::optional<Shortcut> HotkeyRegistry::shortcut(const ShortcutName &name)
{
    declare(name);
    // declare runs first, so a name with a default and nothing stored has its default written
    // before this read.
    return StoredShortcut::decode(m_defaults.object(StoredShortcut::key(name.rawValue)));
}

void HotkeyRegistry::setShortcut(const Shortcut &shortcut, const ShortcutName &name)
{
    declare(name);
    m_defaults.setObject(StoredShortcut::key(name.rawValue), StoredShortcut::encode(shortcut));
    // The store is written before syncGrabs because syncGrabs reads the chords from the store; the
    // change is posted last, once the grabs match.
    registerName(name);
    syncGrabs();
    postChange(name);
}

void HotkeyRegistry::clearShortcut(const ShortcutName &name)
{
    // When no shortcut decodes, there is nothing to clear: no resync and no notice.
    if (!shortcut(name))
        return;
    const QString key = StoredShortcut::key(name.rawValue);
    // A name with a default keeps a stored false rather than a missing entry, because declare
    // rewrites the default whenever the key is missing.
    if (name.defaultShortcut)
        m_defaults.setBool(key, false);
    else
        m_defaults.removeObject(key);
    syncGrabs();
    postChange(name);
}

void HotkeyRegistry::addKeyDownHandler(const ShortcutName &name, std::function<void()> handler)
{
    declare(name);
    // m_handlers keeps names in first-added order, so on a shared chord the names' handlers run in
    // that order, and each name's handlers run in the order they were added.
    auto entry = std::find_if(m_handlers.begin(), m_handlers.end(),
                              [&](const auto &pair) { return pair.first == name.rawValue; });
    if (entry == m_handlers.end()) {
        m_handlers.emplace_back(name.rawValue, std::vector<std::function<void()>>{});
        entry = std::prev(m_handlers.end());
    }
    entry->second.push_back(std::move(handler));
    registerName(name);
    syncGrabs();
}

void HotkeyRegistry::setPaused(bool paused)
{
    // Setting the same value again does not resync.
    if (paused == m_paused)
        return;
    m_paused = paused;
    syncGrabs();
}

std::optional<Shortcut> HotkeyRegistry::shortcutFromKeyEvent(const QEvent *event) const
{
    if (!event || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return std::nullopt;
    const auto *keyEvent = static_cast<const QKeyEvent *>(event);
    // The key code comes from the native scan code through the layout, the same route the stored
    // shortcuts use; a scan code the layout cannot map gives no shortcut.
    const std::optional<int> keyCode =
        m_layout.keyCodeForNativeScanCode(keyEvent->nativeScanCode());
    if (!keyCode)
        return std::nullopt;
    return Shortcut::fromEventFlags(*keyCode, eventFlagsFromQtModifiers(keyEvent->modifiers()));
}

void HotkeyRegistry::setRefusalReporter(std::function<void(const QString &)> reporter)
{
    m_refusalReporter = std::move(reporter);
}

QString HotkeyRegistry::displayText(const Shortcut &shortcut) const
{
    return ShortcutText::displayText(shortcut, m_layout);
}

std::optional<MenuKeyEquivalent> HotkeyRegistry::menuKeyEquivalent(const Shortcut &shortcut) const
{
    return ShortcutText::menuKeyEquivalent(shortcut, m_layout);
}

std::optional<QString> HotkeyRegistry::menuItemTitleUsing(const Shortcut &) const
{
    return std::nullopt;
}

bool HotkeyRegistry::isDisallowed(const Shortcut &) const
{
    return false;
}

bool HotkeyRegistry::isReservedBySystem(const Shortcut &shortcut)
{
    if (shortcut.carbonKeyCode == f12KeyCode && shortcut.carbonModifiers == 0)
        return false;
    const HotKeyChord chord = chordOf(shortcut);
    const auto held = m_grabs.find(chord);
    // A chord this registry already holds counts as free, so a name's own shortcut is not reported
    // as held by another program.
    if (held != m_grabs.end() && held->second)
        return false;
    return m_grabber.isHeldElsewhere(chord);
}

bool HotkeyRegistry::isRefused(const ShortcutName &name)
{
    // A name counts as refused only when the registry is not paused, the name is registered, and
    // its stored chord sits in m_grabs with a failed grab.
    if (m_paused || std::find(m_registeredNames.begin(), m_registeredNames.end(), name) ==
                        m_registeredNames.end())
        return false;
    const auto stored =
        StoredShortcut::decode(m_defaults.object(StoredShortcut::key(name.rawValue)));
    if (!stored)
        return false;
    const auto grab = m_grabs.find(chordOf(*stored));
    return grab != m_grabs.end() && !grab->second;
}

void HotkeyRegistry::handlePress(HotKeyChord chord)
{
    if (m_paused)
        return;
    // Handlers may add handlers or change shortcuts: decide who fires first, then run them.
    std::vector<std::function<void()>> toRun;
    for (const auto &[nameText, handlers] : m_handlers) {
        const auto stored =
            StoredShortcut::decode(m_defaults.object(StoredShortcut::key(nameText)));
        if (stored && chordOf(*stored) == chord)
            toRun.insert(toRun.end(), handlers.begin(), handlers.end());
    }
    for (const auto &handler : toRun) {
        // A handler may pause the registry; the handlers left for this press are then skipped.
        if (m_paused)
            return;
        handler();
    }
}

void HotkeyRegistry::registerName(const ShortcutName &name)
{
    if (std::find(m_registeredNames.begin(), m_registeredNames.end(), name) ==
        m_registeredNames.end())
        m_registeredNames.push_back(name);
}

void HotkeyRegistry::syncGrabs()
{
    // While paused, wanted stays empty, so the loop below releases every grab; unpausing grabs
    // them all again.
    std::set<HotKeyChord> wanted;
    if (!m_paused) {
        for (const ShortcutName &name : m_registeredNames) {
            const auto stored =
                StoredShortcut::decode(m_defaults.object(StoredShortcut::key(name.rawValue)));
            if (stored)
                wanted.insert(chordOf(*stored));
        }
    }
    // Chords no longer wanted are dropped, and only those actually taken are ungrabbed.
    for (auto it = m_grabs.begin(); it != m_grabs.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second)
            m_grabber.ungrab(it->first);
        it = m_grabs.erase(it);
    }
    for (const HotKeyChord &chord : wanted) {
        // A chord already tried is not tried again, whether it was taken or refused, so a refusal
        // is reported once and stays recorded as false for isRefused until the chord leaves
        // wanted.
        if (m_grabs.count(chord))
            continue;
        const bool taken = m_grabber.grab(chord);
        if (!taken) {
            // The name keeps its stored shortcut; it simply never fires.
            const QString text = displayText(Shortcut{chord.keyCode, chord.carbonModifiers});
            if (m_refusalReporter)
                m_refusalReporter(text);
            else // standard output belongs to the logbook
                qWarning("Tolvi could not register the shortcut %s: another program holds it",
                         qPrintable(text));
        }
        m_grabs.emplace(chord, taken);
    }
}

void HotkeyRegistry::postChange(const ShortcutName &name)
{
    // The notice has no sender and carries only the name's raw value.
    m_bus.post(shortcutByNameDidChange, nullptr, {{QStringLiteral("name"), name.rawValue}});
}

} // namespace tolvi
