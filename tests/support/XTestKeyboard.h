#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace tolvi::test {

// Another client on the test display: types through XTEST as a real keyboard would, holds
// key grabs of its own and sends synthetic events.
class XTestKeyboard
{
public:
    // evdev keycodes of the keys the tests use.
    static constexpr xcb_keycode_t shift = 50;
    static constexpr xcb_keycode_t super = 133;
    static constexpr xcb_keycode_t control = 37;
    static constexpr xcb_keycode_t v = 55;
    static constexpr xcb_keycode_t digit1 = 10;
    static constexpr xcb_keycode_t capsLock = 66;
    static constexpr xcb_keycode_t numLock = 77;

    XTestKeyboard() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XTestKeyboard() { xcb_disconnect(m_connection); }
    XTestKeyboard(const XTestKeyboard &) = delete;
    XTestKeyboard &operator=(const XTestKeyboard &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    void down(xcb_keycode_t key) { fake(XCB_KEY_PRESS, key); }
    void up(xcb_keycode_t key) { fake(XCB_KEY_RELEASE, key); }
    // Presses the keys in order and releases them in reverse.
    void chord(std::initializer_list<xcb_keycode_t> keys)
    {
        std::vector<xcb_keycode_t> held(keys);
        for (xcb_keycode_t key : held)
            down(key);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            up(*it);
        sync();
    }
    // Waits until the server has handled everything sent so far.
    void sync()
    {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // A passive grab of this client on the root window; true when the server granted it.
    bool grabKey(xcb_keycode_t key, uint16_t modifiers)
    {
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, key,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(error);
        return error == nullptr;
    }
    // Whether this client could take the whole keyboard now (nobody else holds it).
    bool keyboardIsFree()
    {
        auto *reply =
            xcb_grab_keyboard_reply(m_connection,
                                    xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr);
        const bool free_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        sync();
        return free_;
    }
    // A key press event sent by a client to the root window, as any client may.
    void sendSyntheticPress(xcb_keycode_t key, uint16_t state)
    {
        xcb_key_press_event_t event{};
        event.response_type = XCB_KEY_PRESS;
        event.detail = key;
        event.root = m_root;
        event.event = m_root;
        event.state = state;
        event.same_screen = 1;
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_KEY_PRESS,
                       reinterpret_cast<const char *>(&event));
        sync();
    }

private:
    void fake(uint8_t type, xcb_keycode_t key)
    {
        xcb_test_fake_input(m_connection, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
};

} // namespace tolvi::test
