/*
 * Tells painting code whether a compositing manager runs on Qt's X11 connection, and whether the
 * window manager lists KDE's blur-behind region atom. It can also ask for blur behind a window.
 * isCompositing does the display queries and keeps both answers for a second in mutable members.
 * offersBlurBehind goes through it to refresh them, and askForBlurBehind checks offersBlurBehind
 * first. forApplication hands out one shared instance.
 */
#include "platform/CompositorStatus.h"
#include "platform/x11/XcbSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tolvi {

namespace {

// With only_if_exists set to 0 the server creates the atom if needed; XCB_ATOM_NONE comes back
// only when no reply arrives.
xcb_atom_t internAtom(xcb_connection_t *connection, const QByteArray &name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

const QByteArray blurBehindName = QByteArrayLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION");

// Whether the window manager lists the atom in _NET_SUPPORTED on the root window.
bool windowManagerSupports(xcb_connection_t *connection, const QByteArray &name)
{
    const xcb_atom_t supported = internAtom(connection, QByteArrayLiteral("_NET_SUPPORTED"));
    const xcb_atom_t wanted = internAtom(connection, name);
    if (supported == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The length argument counts 32-bit units, so at most 4096 atoms are read; atoms past that are
    // not searched.
    const auto cookie = xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // A format other than 32 means the property holds no atom list, so nothing can match.
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The value length is in bytes; dividing by the atom size gives the count, e.g. 48 bytes hold
    // 12 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

bool selectionHasOwner(xcb_connection_t *connection, const QByteArray &name)
{
    const auto atomCookie = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    // Without an atom there is no selection whose owner could be asked for.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const auto ownerCookie = xcb_get_selection_owner(connection, atom->atom);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// A compositing manager owns _NET_WM_CM_S<screen> for as long as it runs (EWMH). The
// answer is kept for a second: painting asks often, and a compositor rarely comes or goes.
class X11CompositorStatus final : public CompositorStatus
{
public:
    bool isCompositing() const override
    {
        // A timer never started is invalid, which forces the first call to query the display.
        if (m_checked.isValid() && m_checked.elapsed() < 1000)
            return m_compositing;
        // Restarted before querying, so a missing connection is also kept as not compositing for
        // the next second.
        m_checked.start();
        xcb_connection_t *connection = xcb::qtConnection();
        // The screen number picks the selection, e.g. screen 0 gives _NET_WM_CM_S0.
        m_compositing =
            connection &&
            selectionHasOwner(connection, QByteArray("_NET_WM_CM_S") +
                                              QByteArray::number(xcb::screenNumberOfDisplay()));
        // _NET_SUPPORTED is read only while compositing, so blur stays false without a compositor.
        m_blurBehind = m_compositing && windowManagerSupports(connection, blurBehindName);
        return m_compositing;
    }

    bool offersBlurBehind() const override
    {
        isCompositing(); // refreshes both answers
        return m_blurBehind;
    }

    void askForBlurBehind(QWidget *window) const override
    {
        xcb_connection_t *connection = xcb::qtConnection();
        if (!window || !connection || !offersBlurBehind())
            return;
        const xcb_atom_t atom = internAtom(connection, blurBehindName);
        if (atom == XCB_ATOM_NONE)
            return;
        // An empty region asks for the whole window.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom,
                            XCB_ATOM_CARDINAL, 32, 0, nullptr);
        // No reply is awaited here, so the request must be flushed to leave at all.
        xcb_flush(connection);
    }

private:
    mutable QElapsedTimer m_checked;
    mutable bool m_compositing = false;
    mutable bool m_blurBehind = false;
};

} // namespace

// The function-local static is built once on first call and lives until exit.
CompositorStatus &CompositorStatus::forApplication()
{
    static X11CompositorStatus status;
    return status;
}

} // namespace tolvi
