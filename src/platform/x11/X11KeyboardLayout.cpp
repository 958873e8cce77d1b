#include "platform/x11/X11KeyboardLayout.h"

#include "platform/x11/UsKeyboardLayout.h"
#include "platform/x11/VirtualKeyCodeTable.h"
#include "platform/x11/XcbSupport.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace tolvi {
namespace {

struct KeymapDeleter
{
    void operator()(xkb_keymap *keymap) const { xkb_keymap_unref(keymap); }
};
struct ContextDeleter
{
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};

// The key that types "a" in ASCII layouts: a group whose letter keys type ASCII letters.
constexpr xkb_keycode_t probeKeycode = 38;

// The head of every XKB event: which one it is follows the extension's event code.
struct XkbEventHead
{
    uint8_t responseType;
    uint8_t xkbType;
};
// The XKB events that report a changed keymap (xcb/xkb.h itself does not compile as C++).
constexpr uint8_t xkbNewKeyboardNotify = 0;
constexpr uint8_t xkbMapNotify = 1;
constexpr char xkbExtensionName[] = "XKEYBOARD";

} // namespace

// Reading the keymap costs a dozen round trips to the server and compiling it, too much to
// do while a frame is painted (the panel's quick-paste badges ask for key characters on every
// paint). It is read once and again only after the server reports that it changed; Qt has
// asked for those reports on the same connection to keep its own keymap current.
class X11KeyboardLayout::Private : public QAbstractNativeEventFilter
{
public:
    xcb_connection_t *connection = nullptr;
    std::int32_t deviceId = -1;
    uint8_t xkbFirstEvent = 0;
    std::unique_ptr<xkb_context, ContextDeleter> context;
    mutable std::unique_ptr<xkb_keymap, KeymapDeleter> keymap;
    mutable xkb_layout_index_t asciiGroup = 0;
    mutable bool hasAsciiGroup = false;
    mutable bool stale = true;
    UsKeyboardLayout us;

    ~Private() override
    {
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *head = static_cast<const XkbEventHead *>(message);
        if ((head->responseType & 0x7f) != xkbFirstEvent)
            return false;
        // A new keyboard or a changed mapping; a switch of the active group (a state
        // notification) changes nothing here, as the ASCII group is looked for among all.
        if (head->xkbType == xkbNewKeyboardNotify || head->xkbType == xkbMapNotify)
            stale = true;
        return false; // Qt reads them too
    }

    void refresh() const
    {
        if (!stale)
            return; // a read that failed is tried again only after the next report
        stale = false;
        xkb_keymap *fresh = xkb_x11_keymap_new_from_device(context.get(), connection, deviceId,
                                                           XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!fresh)
            return; // keep the keymap we had
        keymap.reset(fresh);
        hasAsciiGroup = false;
        const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(fresh, probeKeycode);
        for (xkb_layout_index_t group = 0; group < groups; ++group) {
            const xkb_keysym_t *syms = nullptr;
            const int count =
                xkb_keymap_key_get_syms_by_level(fresh, probeKeycode, group, 0, &syms);
            if (count >= 1 && syms[0] >= 'a' && syms[0] <= 'z') {
                asciiGroup = group;
                hasAsciiGroup = true;
                break;
            }
        }
    }
};

X11KeyboardLayout::X11KeyboardLayout(std::unique_ptr<Private> d) : d(std::move(d))
{
}

X11KeyboardLayout::~X11KeyboardLayout() = default;

std::unique_ptr<X11KeyboardLayout> X11KeyboardLayout::create()
{
    xcb_connection_t *connection = xcb::qtConnection();
    if (!connection)
        return nullptr;
    auto d = std::make_unique<Private>();
    d->connection = connection;
    if (!xkb_x11_setup_xkb_extension(
            d->connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    d->deviceId = xkb_x11_get_core_keyboard_device_id(d->connection);
    d->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    std::unique_ptr<xcb_query_extension_reply_t, decltype(&free)> xkb(
        xcb_query_extension_reply(
            d->connection,
            xcb_query_extension(d->connection, sizeof xkbExtensionName - 1, xkbExtensionName),
            nullptr),
        &free);
    if (d->deviceId < 0 || !d->context || !xkb || !xkb->present)
        return nullptr;
    d->xkbFirstEvent = xkb->first_event;
    qGuiApp->installNativeEventFilter(d.get());
    return std::unique_ptr<X11KeyboardLayout>(new X11KeyboardLayout(std::move(d)));
}

std::optional<int> X11KeyboardLayout::keyCodeForNativeScanCode(quint32 nativeScanCode) const
{
    return d->us.keyCodeForNativeScanCode(nativeScanCode);
}

std::optional<QString> X11KeyboardLayout::unmodifiedCharacter(int keyCode) const
{
    d->refresh();
    const auto row = keyCodeRowForVirtual(keyCode);
    if (!row)
        return std::nullopt;
    if (!d->keymap || !d->hasAsciiGroup)
        return d->us.unmodifiedCharacter(keyCode);
    const xkb_keysym_t *syms = nullptr;
    const int count =
        xkb_keymap_key_get_syms_by_level(d->keymap.get(), row->xKeycode, d->asciiGroup, 0, &syms);
    if (count < 1)
        return std::nullopt;
    char utf8[16] = {};
    const int size = xkb_keysym_to_utf8(syms[0], utf8, sizeof utf8);
    if (size <= 1)
        return std::nullopt;
    const QString text = QString::fromUtf8(utf8, size - 1);
    // Control characters (Return, Tab, Escape…) are not something to show.
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    return text;
}

} // namespace tolvi
