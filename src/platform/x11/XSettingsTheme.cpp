/*
 * Tracks the Net/ThemeName string that the XSETTINGS manager of the display's screen publishes,
 * and turns it into a dark-or-light preference. forDisplay interns the atoms into a Display
 * record. The constructor then listens on the root window, installs itself as a native event
 * filter, finds the selection owner and reads that owner's _XSETTINGS_SETTINGS property once.
 * After that, nativeEventFilter re-reads the property when the owner changes it, and looks for a
 * new owner when the old one is destroyed or a MANAGER message announces one. stringSetting parses
 * the serialized list of settings, checking the remaining length before every read.
 */
#include "platform/x11/XSettingsTheme.h"

#include "platform/linux/appearance/DesktopThemeName.h"
#include "platform/x11/XcbSupport.h"

#include <QCoreApplication>
#include <QtEndian>

#include <xcb/xcb.h>

#include <algorithm>

namespace tolvi {

// The state the event filter compares events against; owner is the only field that changes after
// construction, and only findManager sets it.
struct XSettingsTheme::Display
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE; // _XSETTINGS_S<screen>
    xcb_atom_t settings = XCB_ATOM_NONE;  // _XSETTINGS_SETTINGS
    xcb_atom_t manager = XCB_ATOM_NONE;   // MANAGER
    // The window that holds the selection, or none while no manager runs; its _XSETTINGS_SETTINGS
    // property carries the settings.
    xcb_window_t owner = XCB_WINDOW_NONE;
};

namespace {

const QByteArray themeNameSetting = QByteArrayLiteral("Net/ThemeName");

// Adds to the events this connection hears from a window without dropping those it (Qt)
// already asked for.
void listenTo(xcb_connection_t *connection, xcb_window_t window, uint32_t events)
{
    const auto attributes = xcb::reply(connection, xcb_get_window_attributes_reply,
                                       xcb_get_window_attributes(connection, window));
    // A window that is gone fails the request, and its mask is then left alone.
    if (!attributes)
        return;
    const uint32_t mask = attributes->your_event_mask | events;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

// Reads the fields of an _XSETTINGS_SETTINGS value in the byte order it names.
class SettingsReader
{
public:
    explicit SettingsReader(const QByteArray &data) : m_data(data) {}

    // The first byte names the order, with 1 meaning most significant byte first; any other byte,
    // or an empty value, reads as little-endian.
    bool bigEndian() const { return !m_data.isEmpty() && m_data.at(0) == 1; }
    bool skip(qsizetype count)
    {
        // Subtracting the position from the size, instead of adding count to the position, keeps
        // the check from overflowing; a negative count is refused.
        if (count < 0 || m_data.size() - m_at < count)
            return false;
        m_at += count;
        return true;
    }
    std::optional<quint8> card8()
    {
        if (m_data.size() - m_at < 1)
            return std::nullopt;
        return quint8(m_data.at(m_at++));
    }
    std::optional<quint32> card16() { return number<quint16>(); }
    std::optional<quint32> card32() { return number<quint32>(); }
    std::optional<QByteArray> bytes(quint32 length)
    {
        // The cast compares a 32-bit length against the remaining bytes without wrapping, since
        // the position never passes the size.
        if (quint64(m_data.size() - m_at) < length)
            return std::nullopt;
        QByteArray value = m_data.mid(m_at, length);
        m_at += length;
        // Strings are padded to a multiple of four bytes.
        const qsizetype padding = (4 - length % 4) % 4;
        // A 5-byte string needs (4 - 1) % 4 = 3 padding bytes, and an 8-byte one needs 0; only as
        // many as remain are skipped, so a string at the very end of a truncated value still
        // reads.
        if (!skip(std::min(padding, m_data.size() - m_at)))
            return std::nullopt;
        return value;
    }

private:
    // Reads sizeof(T) bytes at the cursor in the value's byte order and widens them to quint32, so
    // card16 and card32 share one return type.
    template <typename T> std::optional<quint32> number()
    {
        if (m_data.size() - m_at < qsizetype(sizeof(T)))
            return std::nullopt;
        const char *at = m_data.constData() + m_at;
        m_at += sizeof(T);
        return bigEndian() ? quint32(qFromBigEndian<T>(at)) : quint32(qFromLittleEndian<T>(at));
    }

    // Held by reference: the reader must not outlive the QByteArray it was given.
    const QByteArray &m_data;
    qsizetype m_at = 0;
};

} // namespace

std::optional<QString> XSettingsTheme::stringSetting(const QByteArray &settings,
                                                     const QByteArray &name)
{
    // Each type fixes what follows a setting's serial: four bytes for an integer, a length and
    // padded bytes for a string, and four 16-bit channels for a colour.
    enum : quint8 { integerType = 0, stringType = 1, colourType = 2 };
    SettingsReader reader(settings);
    // Byte order, three bytes of padding, the serial, the number of settings.
    if (!reader.skip(4) || !reader.card32())
        return std::nullopt;
    const std::optional<quint32> count = reader.card32();
    if (!count)
        return std::nullopt;
    // Settings are walked in order, because each one's length is known only by reading it; the
    // first string setting with the wanted name wins, and a cut-short value anywhere before it
    // yields none.
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint8> type = reader.card8();
        if (!type || !reader.skip(1))
            return std::nullopt;
        const std::optional<quint32> nameLength = reader.card16();
        if (!nameLength)
            return std::nullopt;
        const std::optional<QByteArray> settingName = reader.bytes(*nameLength);
        if (!settingName || !reader.card32()) // the serial of its last change
            return std::nullopt;
        switch (*type) {
        case integerType:
            if (!reader.skip(4))
                return std::nullopt;
            break;
        case stringType: {
            const std::optional<quint32> length = reader.card32();
            if (!length)
                return std::nullopt;
            const std::optional<QByteArray> value = reader.bytes(*length);
            if (!value)
                return std::nullopt;
            if (*settingName == name)
                return QString::fromUtf8(*value);
            break;
        }
        case colourType:
            if (!reader.skip(8))
                return std::nullopt;
            break;
        default:
            return std::nullopt; // an unknown type has an unknown length
        }
    }
    // No setting had the name, or the name belonged to an integer or colour setting.
    return std::nullopt;
}

std::unique_ptr<XSettingsTheme> XSettingsTheme::forDisplay(QObject *parent)
{
    xcb_connection_t *connection = xcb::qtConnection();
    if (!connection)
        return nullptr;
    auto display = std::make_unique<Display>();
    display->connection = connection;
    display->root = xcb::rootWindow(connection);
    // The screen of the display name (":0.1" is screen 1) owns its own selection.
    int screen = 0;
    const QByteArray name = qgetenv("DISPLAY");
    const qsizetype colon = name.lastIndexOf(':');
    const qsizetype dot = name.indexOf('.', colon + 1);
    if (colon >= 0 && dot > colon)
        screen = std::max(0, name.mid(dot + 1).toInt());
    display->selection = xcb::atom(
        connection, (QByteArrayLiteral("_XSETTINGS_S") + QByteArray::number(screen)).constData());
    display->settings = xcb::atom(connection, "_XSETTINGS_SETTINGS");
    display->manager = xcb::atom(connection, "MANAGER");
    // Without a root window or a selection atom no manager could ever be found, so no theme object
    // is made.
    if (display->root == XCB_WINDOW_NONE || display->selection == XCB_ATOM_NONE)
        return nullptr;
    return std::unique_ptr<XSettingsTheme>(new XSettingsTheme(std::move(display), parent));
}

XSettingsTheme::XSettingsTheme(std::unique_ptr<Display> display, QObject *parent)
    : DesktopThemeSetting(parent), m_display(std::move(display))
{
    // A manager that starts later announces itself to the root window (MANAGER).
    listenTo(m_display->connection, m_display->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // readTheme reads from the owner that findManager has just stored.
    findManager();
    readTheme();
}

XSettingsTheme::~XSettingsTheme()
{
    // The application may already be gone when this object is destroyed after it.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

std::optional<bool> XSettingsTheme::prefersDark() const
{
    // A missing or empty name gives no preference at all, rather than a light one.
    if (!m_themeName || m_themeName->isEmpty())
        return std::nullopt;
    return DesktopThemeName::isDark(*m_themeName);
}

void XSettingsTheme::findManager()
{
    Display &d = *m_display;
    const auto owner = xcb::reply(d.connection, xcb_get_selection_owner_reply,
                                  xcb_get_selection_owner(d.connection, d.selection));
    // A failed request counts as no manager.
    d.owner = owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    // Property changes report a new theme, and structure notify reports the manager's window being
    // destroyed; the flush sends the mask change now instead of with the next request.
    if (d.owner != XCB_WINDOW_NONE)
        listenTo(d.connection, d.owner,
                 XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_flush(d.connection);
}

void XSettingsTheme::readTheme()
{
    const Display &d = *m_display;
    std::optional<QString> name;
    if (d.owner != XCB_WINDOW_NONE) {
        if (const auto value = xcb::property(d.connection, d.owner, d.settings, d.settings))
            name = stringSetting(*value, themeNameSetting);
    }
    // Equal names, both none included, change nothing; otherwise the new name is kept, but
    // changed() fires only when the dark preference flips, so going from one light theme to
    // another emits nothing.
    if (name == m_themeName)
        return;
    const std::optional<bool> before = prefersDark();
    m_themeName = name;
    if (prefersDark() != before)
        emit changed();
}

bool XSettingsTheme::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const Display &d = *m_display;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The high bit marks an event sent by another client; masking it off lets the MANAGER client
    // message, which arrives that way, match its type.
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
        if (notify->window == d.owner && notify->atom == d.settings)
            readTheme();
        break;
    }
    case XCB_DESTROY_NOTIFY:
        // The owner was destroyed: look for the next manager, and read its settings, which resets
        // the name to none when no manager is left.
        if (reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == d.owner) {
            findManager();
            readTheme();
        }
        break;
    case XCB_CLIENT_MESSAGE: {
        auto *client = reinterpret_cast<xcb_client_message_event_t *>(event);
        // A MANAGER announcement names the selection in its second data word; only one for this
        // screen's selection triggers a new lookup.
        if (client->window == d.root && client->type == d.manager && client->format == 32 &&
            client->data.data32[1] == d.selection) {
            findManager();
            readTheme();
        }
        break;
    }
    default:
        break;
    }
    // Qt may listen to the same windows: the events stay its own as well.
    return false;
}

} // namespace tolvi
