// The GTK theme an XSETTINGS manager announces, followed as it changes, comes and goes: a
// manager of the test's own on the test display. It serves a screen number that no other
// program on the display watches, so nothing else running meanwhile turns dark.

#include "platform/x11/XSettingsTheme.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace tolvi;

namespace {

const QByteArray screenSuffix = QByteArrayLiteral(".7");

// An XSETTINGS manager with one string setting, Net/ThemeName, on a connection of its own.
class SettingsManager
{
public:
    SettingsManager() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_selection = atom("_XSETTINGS_S7");
        m_settings = atom("_XSETTINGS_SETTINGS");
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    ~SettingsManager()
    {
        if (m_window)
            xcb_destroy_window(m_connection, m_window);
        xcb_disconnect(m_connection);
    }

    void setThemeName(const QByteArray &name)
    {
        QByteArray data;
        auto card16 = [&](quint16 v) {
            char b[2];
            qToLittleEndian(v, b);
            data.append(b, 2);
        };
        auto card32 = [&](quint32 v) {
            char b[4];
            qToLittleEndian(v, b);
            data.append(b, 4);
        };
        auto padded = [&](const QByteArray &bytes) {
            data.append(bytes);
            data.append(QByteArray((4 - bytes.size() % 4) % 4, '\0'));
        };
        data.append(QByteArray(4, '\0')); // least significant byte first
        card32(++m_serial);
        card32(1);
        data.append(char(1)); // a string
        data.append('\0');
        const QByteArray key = QByteArrayLiteral("Net/ThemeName");
        card16(quint16(key.size()));
        padded(key);
        card32(m_serial);
        card32(quint32(name.size()));
        padded(name);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_settings, m_settings,
                            8, uint32_t(data.size()), data.constData());
        xcb_flush(m_connection);
    }

    // Takes the selection and tells the root window, as a manager that starts does.
    void announce()
    {
        xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.window = m_root;
        message.type = atom("MANAGER");
        message.format = 32;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = m_selection;
        message.data.data32[2] = m_window;
        xcb_send_event(m_connection, false, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(m_connection);
    }

    void quit()
    {
        xcb_destroy_window(m_connection, m_window);
        m_window = 0;
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = 0;
    xcb_atom_t m_settings = 0;
    quint32 m_serial = 0;
};

} // namespace

TEST(XSettingsThemeX11, FollowsTheManagersThemeAsItChangesComesAndGoes)
{
    // The display's name with the test's own screen number.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", display + screenSuffix);
    std::unique_ptr<XSettingsTheme> theme = XSettingsTheme::forDisplay();
    qputenv("DISPLAY", display);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->prefersDark(), std::nullopt); // no manager yet
    QSignalSpy changed(theme.get(), &DesktopThemeSetting::changed);

    SettingsManager manager;
    manager.setThemeName("Adwaita-dark");
    manager.announce();
    EXPECT_TRUE(QTest::qWaitFor([&] { return theme->prefersDark() == true; }, 5000));
    EXPECT_EQ(theme->themeName(), QStringLiteral("Adwaita-dark"));

    manager.setThemeName("Adwaita"); // the user picked the light theme
    EXPECT_TRUE(QTest::qWaitFor([&] { return theme->prefersDark() == false; }, 5000));

    manager.quit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !theme->prefersDark().has_value(); }, 5000));
    EXPECT_EQ(changed.count(), 3);
}
