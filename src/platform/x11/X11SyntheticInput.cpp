#include "platform/x11/X11SyntheticInput.h"

#include "platform/x11/XcbSupport.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <memory>
#include <vector>

namespace tolvi {

namespace {

constexpr xcb_keysym_t keysymControlL = 0xffe3;
constexpr xcb_keysym_t keysymShiftL = 0xffe1;
constexpr xcb_keysym_t keysymV = 0x0076;
constexpr xcb_keysym_t keysymInsert = 0xff63;
// Evdev keycodes of Control_L, Shift_L, V and Insert, used when the keymap does not name
// those keys.
constexpr xcb_keycode_t fallbackControlKeycode = 37;
constexpr xcb_keycode_t fallbackShiftKeycode = 50;
constexpr xcb_keycode_t fallbackVKeycode = 55;
constexpr xcb_keycode_t fallbackInsertKeycode = 118;

xcb_connection_t *x11Connection()
{
    return xcb::runsOnX11() ? xcb::qtConnection() : nullptr;
}

bool hasXTest(xcb_connection_t *connection)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_test_id);
    return extension && extension->present;
}

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

xcb_keycode_t keycodeFor(xcb_key_symbols_t *symbols, xcb_keysym_t keysym, xcb_keycode_t fallback)
{
    if (!symbols)
        return fallback;
    std::unique_ptr<xcb_keycode_t, FreeDeleter> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
        return fallback;
    return codes.get()[0];
}

// Keycodes bound to any modifier that the server currently sees as down.
std::vector<xcb_keycode_t> heldModifierKeys(xcb_connection_t *connection)
{
    const auto keymapCookie = xcb_query_keymap(connection);
    const auto mappingCookie = xcb_get_modifier_mapping(connection);
    std::unique_ptr<xcb_query_keymap_reply_t, FreeDeleter> keymap(
        xcb_query_keymap_reply(connection, keymapCookie, nullptr));
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, FreeDeleter> mapping(
        xcb_get_modifier_mapping_reply(connection, mappingCookie, nullptr));
    std::vector<xcb_keycode_t> held;
    if (!keymap || !mapping)
        return held;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int count = xcb_get_modifier_mapping_keycodes_length(mapping.get());
    for (int i = 0; i < count; ++i) {
        const xcb_keycode_t code = codes[i];
        if (code == 0)
            continue;
        const bool down = keymap->keys[code / 8] & (1 << (code % 8));
        if (down && std::find(held.begin(), held.end(), code) == held.end())
            held.push_back(code);
    }
    return held;
}

void fakeKey(xcb_connection_t *connection, uint8_t type, xcb_keycode_t code)
{
    xcb_test_fake_input(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

} // namespace

X11SyntheticInput::X11SyntheticInput(xcb_connection_t *connection) : m_connection(connection)
{
}

xcb_connection_t *X11SyntheticInput::connection() const
{
    return m_connection ? m_connection : x11Connection();
}

bool X11SyntheticInput::isAvailable() const
{
    xcb_connection_t *connection = this->connection();
    return connection && hasXTest(connection);
}

bool X11SyntheticInput::postPasteChord(PasteChord chord)
{
    xcb_connection_t *connection = this->connection();
    if (!connection || !hasXTest(connection))
        return false;

    // The user may still hold the modifiers of the shortcut that led here (Super, Shift...).
    // XTEST cannot post a key with chosen flags, so let go of every held modifier first:
    // the target must see the chord and nothing else.
    for (const xcb_keycode_t code : heldModifierKeys(connection))
        fakeKey(connection, XCB_KEY_RELEASE, code);

    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
    const xcb_keycode_t control = keycodeFor(symbols.get(), keysymControlL, fallbackControlKeycode);
    const xcb_keycode_t shift = keycodeFor(symbols.get(), keysymShiftL, fallbackShiftKeycode);
    // The chord's keys in the order they go down; they come up in the reverse order.
    std::vector<xcb_keycode_t> keys;
    switch (chord) {
    case PasteChord::controlV:
        keys = {control, keycodeFor(symbols.get(), keysymV, fallbackVKeycode)};
        break;
    case PasteChord::controlShiftV:
        keys = {control, shift, keycodeFor(symbols.get(), keysymV, fallbackVKeycode)};
        break;
    case PasteChord::shiftInsert:
        keys = {shift, keycodeFor(symbols.get(), keysymInsert, fallbackInsertKeycode)};
        break;
    }
    for (const xcb_keycode_t key : keys)
        fakeKey(connection, XCB_KEY_PRESS, key);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        fakeKey(connection, XCB_KEY_RELEASE, *key);
    return xcb_flush(connection) > 0 && !xcb_connection_has_error(connection);
}

X11SyntheticInput &X11SyntheticInput::shared()
{
    static X11SyntheticInput input;
    return input;
}

} // namespace tolvi
