#include "platform/CompositorStatus.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tolvi {

namespace {

// The screen number of the display name (":0.1" is screen 1); 0 when none is given.
int screenNumberOfDisplay()
{
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    const int colon = display.lastIndexOf(QLatin1Char(':'));
    const int dot = display.indexOf(QLatin1Char('.'), colon + 1);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

xcb_connection_t *qtConnection()
{
    if (!qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool selectionHasOwner(xcb_connection_t *connection, const QByteArray &name)
{
    const auto atomCookie = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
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
        if (m_checked.isValid() && m_checked.elapsed() < 1000)
            return m_compositing;
        m_checked.start();
        xcb_connection_t *connection = qtConnection();
        m_compositing = connection
            && selectionHasOwner(connection,
                                 QByteArray("_NET_WM_CM_S")
                                     + QByteArray::number(screenNumberOfDisplay()));
        return m_compositing;
    }

private:
    mutable QElapsedTimer m_checked;
    mutable bool m_compositing = false;
};

} // namespace

CompositorStatus &CompositorStatus::forApplication()
{
    static X11CompositorStatus status;
    return status;
}

} // namespace tolvi
