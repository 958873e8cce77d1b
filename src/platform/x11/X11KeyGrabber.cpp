#include "platform/x11/X11KeyGrabber.h"

#include "platform/UserEventTime.h"
#include "platform/x11/VirtualKeyCodeTable.h"
#include "platform/x11/XcbSupport.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace tolvi {
namespace {

constexpr int carbonCommand = 0x100;
constexpr int carbonShift = 0x200;
constexpr int carbonOption = 0x800;
constexpr int carbonControl = 0x1000;
constexpr int carbonFunction = 0x20000;

// Keysyms that name the modifier keys whose X modifier bit differs between servers.
constexpr xcb_keysym_t keysymNumLock = 0xff7f;
constexpr xcb_keysym_t keysymSuperL = 0xffeb;
constexpr xcb_keysym_t keysymSuperR = 0xffec;
constexpr xcb_keysym_t keysymAltL = 0xffe9;
constexpr xcb_keysym_t keysymAltR = 0xffea;

struct XGrab
{
    xcb_keycode_t keycode = 0;
    uint16_t modifiers = 0;
};

struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};

} // namespace

class X11KeyGrabber::Private : public QAbstractNativeEventFilter
{
public:
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    uint16_t numLockMask = XCB_MOD_MASK_2;
    uint16_t superMask = XCB_MOD_MASK_4;
    uint16_t altMask = XCB_MOD_MASK_1;
    std::map<HotKeyChord, XGrab> held;
    // Time stamp of the last release we saw, per key. The server repeats a held key as a
    // release and a press with one time stamp (Qt's connection does not ask for XKB's
    // detectable auto-repeat, and Qt tells repeats apart the same way); no hand releases and
    // presses a key within one millisecond. Once we have given the keyboard back, each
    // repeated press activates our passive grab again, so we do see them.
    std::map<xcb_keycode_t, xcb_timestamp_t> lastRelease;
    PressHandler handler;
    // Queued calls are delivered through this object, so none runs after the grabber is gone.
    QObject receiver;
    // Qt's connection closes with the application; a grabber that outlives it (the registry
    // of the process is destroyed after main returns) must not touch the connection then.
    // Its grabs went away with the connection.
    QPointer<QCoreApplication> application = QCoreApplication::instance();

    std::array<uint16_t, 4> lockVariants() const
    {
        return {0, XCB_MOD_MASK_LOCK, numLockMask, uint16_t(XCB_MOD_MASK_LOCK | numLockMask)};
    }

    void readModifierMasks();
    std::optional<XGrab> translate(HotKeyChord chord) const;
    bool grabVariants(const XGrab &grab);
    void ungrabVariants(const XGrab &grab);
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override;
};

void X11KeyGrabber::Private::readModifierMasks()
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, FreeDeleter> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (mapping) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        auto maskOf = [&](std::initializer_list<xcb_keysym_t> keysyms) -> uint16_t {
            for (xcb_keysym_t keysym : keysyms) {
                std::unique_ptr<xcb_keycode_t, FreeDeleter> keycodes(
                    xcb_key_symbols_get_keycode(symbols, keysym));
                if (!keycodes)
                    continue;
                for (const xcb_keycode_t *kc = keycodes.get(); *kc != XCB_NO_SYMBOL; ++kc) {
                    for (int modifier = 0; modifier < 8; ++modifier) {
                        for (int i = 0; i < perModifier; ++i) {
                            if (codes[modifier * perModifier + i] == *kc)
                                return uint16_t(1u << modifier);
                        }
                    }
                }
            }
            return 0;
        };
        // Shift, Lock and Control have fixed bits; the rest depend on the server's map.
        if (const uint16_t mask = maskOf({keysymNumLock}))
            numLockMask = mask;
        if (const uint16_t mask = maskOf({keysymSuperL, keysymSuperR}))
            superMask = mask;
        if (const uint16_t mask = maskOf({keysymAltL, keysymAltR}))
            altMask = mask;
    }
    xcb_key_symbols_free(symbols);
}

std::optional<XGrab> X11KeyGrabber::Private::translate(HotKeyChord chord) const
{
    // There is no Function modifier on X: a chord that needs it cannot be pressed.
    if (chord.carbonModifiers & carbonFunction)
        return std::nullopt;
    const auto row = keyCodeRowForVirtual(chord.keyCode);
    if (!row)
        return std::nullopt;
    uint16_t modifiers = 0;
    if (chord.carbonModifiers & carbonShift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (chord.carbonModifiers & carbonControl)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (chord.carbonModifiers & carbonOption)
        modifiers |= altMask;
    if (chord.carbonModifiers & carbonCommand)
        modifiers |= superMask;
    return XGrab{row->xKeycode, modifiers};
}

bool X11KeyGrabber::Private::grabVariants(const XGrab &grab)
{
    // All four requests go out before the first reply is awaited: one round trip in all.
    std::array<xcb_void_cookie_t, 4> cookies;
    const auto variants = lockVariants();
    for (size_t i = 0; i < variants.size(); ++i) {
        cookies[i] = xcb_grab_key_checked(connection, 0, root, grab.modifiers | variants[i],
                                          grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        // A partial grab would fire only in some lock states: give back what was taken. An
        // ungrab of a variant another client holds does nothing to that client's grab.
        // The caller reports the refusal in the user's terms.
        ungrabVariants(grab);
    }
    return !refused;
}

void X11KeyGrabber::Private::ungrabVariants(const XGrab &grab)
{
    for (uint16_t variant : lockVariants())
        xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers | variant);
    xcb_flush(connection);
}

bool X11KeyGrabber::Private::nativeEventFilter(const QByteArray &eventType, void *message,
                                               qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Our grabs report to the root window; every other key event belongs to Qt.
    if (key->event != root)
        return false;
    if (type == XCB_KEY_RELEASE) {
        lastRelease[key->detail] = key->time;
        return true;
    }
    // Any client may send a key event to any window: only the server's own presses count.
    if (event->response_type & 0x80)
        return true;
    const auto released = lastRelease.find(key->detail);
    const bool isRepeat = released != lastRelease.end() && released->second == key->time;
    // The passive grab holds the whole keyboard until the key goes up. Give it back now, so
    // that keys the handler posts (the paste chord) reach the focused window, not us.
    xcb_ungrab_keyboard(connection, key->time);
    xcb_flush(connection);
    if (isRepeat)
        return true;
    const auto row = keyCodeRowForX(key->detail);
    if (!row)
        return true;
    int carbon = 0;
    if (key->state & XCB_MOD_MASK_SHIFT)
        carbon |= carbonShift;
    if (key->state & XCB_MOD_MASK_CONTROL)
        carbon |= carbonControl;
    if (key->state & altMask)
        carbon |= carbonOption;
    if (key->state & superMask)
        carbon |= carbonCommand;
    const HotKeyChord chord{row->virtualKeyCode, carbon};
    const xcb_timestamp_t pressTime = key->time;
    // Run the handler from the event loop, not inside Qt's event processing: a handler may
    // open a window or a modal alert.
    QMetaObject::invokeMethod(
        &receiver,
        [this, chord, pressTime] {
            // One round trip: the server has handled the ungrab before the handler's work.
            std::free(
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            // A window the handler brings up activates with the time of this press.
            UserEventTime::record(pressTime);
            if (handler)
                handler(chord);
        },
        Qt::QueuedConnection);
    return true;
}

X11KeyGrabber::X11KeyGrabber(std::unique_ptr<Private> d) : d(std::move(d))
{
}

X11KeyGrabber::~X11KeyGrabber()
{
    if (!d->application)
        return;
    d->application->removeNativeEventFilter(d.get());
    for (const auto &[chord, grab] : d->held)
        d->ungrabVariants(grab);
}

std::unique_ptr<X11KeyGrabber> X11KeyGrabber::create()
{
    xcb_connection_t *connection = xcb::qtConnection();
    if (!connection)
        return nullptr;
    auto d = std::make_unique<Private>();
    d->connection = connection;
    const xcb_setup_t *setup = xcb_get_setup(d->connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return nullptr;
    d->root = screens.data->root;
    d->readModifierMasks();
    QCoreApplication::instance()->installNativeEventFilter(d.get());
    return std::unique_ptr<X11KeyGrabber>(new X11KeyGrabber(std::move(d)));
}

bool X11KeyGrabber::grab(HotKeyChord chord)
{
    if (!d->application)
        return false;
    if (d->held.count(chord))
        return true;
    const auto grab = d->translate(chord);
    if (!grab)
        return false;
    if (!d->grabVariants(*grab))
        return false;
    d->held.emplace(chord, *grab);
    return true;
}

void X11KeyGrabber::ungrab(HotKeyChord chord)
{
    if (!d->application)
        return;
    const auto it = d->held.find(chord);
    if (it == d->held.end())
        return;
    d->ungrabVariants(it->second);
    d->held.erase(it);
}

bool X11KeyGrabber::isHeldElsewhere(HotKeyChord chord)
{
    if (!d->application)
        return false;
    if (d->held.count(chord))
        return false;
    const auto grab = d->translate(chord);
    if (!grab)
        return false;
    // Probe without the log line of a refused registration.
    std::array<xcb_void_cookie_t, 4> cookies;
    const auto variants = d->lockVariants();
    for (size_t i = 0; i < variants.size(); ++i) {
        cookies[i] = xcb_grab_key_checked(d->connection, 0, d->root, grab->modifiers | variants[i],
                                          grab->keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(d->connection, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    d->ungrabVariants(*grab);
    return refused;
}

void X11KeyGrabber::setPressHandler(PressHandler handler)
{
    d->handler = std::move(handler);
}

} // namespace tolvi
