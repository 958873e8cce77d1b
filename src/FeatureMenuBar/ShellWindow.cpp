#include "FeatureMenuBar/ShellWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <optional>

// The resources of a static library are registered by hand, outside any namespace.
static void initMenuBarResources() { Q_INIT_RESOURCE(menubar); }

namespace tolvi {

namespace {

// _NET_ACTIVE_WINDOW with source 2: window managers grant a pager's request without their
// focus-stealing checks, which would otherwise keep a window opened from the tray behind the
// application in front.
void requestActivation(QWidget *window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->windowHandle())
        return;
    xcb_connection_t *c = x11->connection();
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom->atom;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    free(atom);
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// What the window manager offers for a dialog of ours: moving it, and closing it when it has
// a close button; never minimising, maximising or resizing. Written as _MOTIF_WM_HINTS
// because Qt leaves every function to the manager for a window without a close button,
// which brings the minimise and maximise buttons back.
void offerOnlyMoveAndClose(QWidget *window, bool closable)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *c = x11->connection();
    const xcb_atom_t hints = internAtom(c, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    enum : uint32_t {
        hintsFunctions = 1 << 0,
        hintsDecorations = 1 << 1,
        functionMove = 1 << 2,
        functionClose = 1 << 5,
        decorationBorder = 1 << 1,
        decorationTitle = 1 << 3,
    };
    const uint32_t value[5] = {hintsFunctions | hintsDecorations,
                               functionMove | (closable ? uint32_t(functionClose) : 0u),
                               decorationBorder | decorationTitle, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), hints, hints,
                        32, 5, value);
    xcb_flush(c);
}

} // namespace

bool isDockOrDesktopWindow(quint32 window)
{
    if (window == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t *c = x11->connection();
    static const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE");
    static const xcb_atom_t dock = internAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    static const xcb_atom_t desktop = internAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, type, XCB_ATOM_ATOM, 0, 32), nullptr);
    if (!reply)
        return false;
    bool result = false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        result = result || atoms[i] == dock || atoms[i] == desktop;
    free(reply);
    return result;
}

QIcon applicationIcon()
{
    static const QIcon icon = [] {
        initMenuBarResources();
        QIcon themed = QIcon::fromTheme(QStringLiteral("tolvi"));
        return themed.isNull() ? QIcon(QStringLiteral(":/tolvi/tolvi.svg")) : themed;
    }();
    return icon;
}

namespace {

// Stands in for the icon that `make` gives and makes it the first time it is asked for its
// sizes or pixels. Copies share the one made icon.
class DeferredIconEngine final : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_made(std::make_shared<Made>(Made{std::move(make), std::nullopt}))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Asked before anything is drawn: answered without making the icon.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("tolvi-deferred"); }
    QIconEngine *clone() const override { return new DeferredIconEngine(m_made); }

private:
    struct Made
    {
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
    };
    explicit DeferredIconEngine(std::shared_ptr<Made> made) : m_made(std::move(made)) {}

    const QIcon &icon()
    {
        if (!m_made->icon)
            m_made->icon = m_made->make();
        return *m_made->icon;
    }

    std::shared_ptr<Made> m_made;
};

} // namespace

QIcon deferredApplicationIcon()
{
    return QIcon(new DeferredIconEngine(applicationIcon));
}

void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    requestActivation(window);
}

ShellWindow::ShellWindow(const QString &title, QSize size, bool closable, QWidget *parent)
    : QWidget(parent, Qt::Dialog), m_closable(closable)
{
    // A dialog: the window manager gives it a title bar and at most a close button.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closable)
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(title);
    setWindowIcon(applicationIcon());
    setFixedSize(size);
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    qApp->installEventFilter(this);
}

bool ShellWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Escape closes the window even while a child (a button, the shortcut recorder) has the
    // focus: like a key monitor of the window, it is taken before the child sees it.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isActiveWindow()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier
            && static_cast<QWidget *>(watched)->window() == this) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShellWindow::showEvent(QShowEvent *event)
{
    // Before the window is mapped, which is when the window manager reads the hints.
    offerOnlyMoveAndClose(this, m_closable);
    QWidget::showEvent(event);
}

void ShellWindow::closeEvent(QCloseEvent *event)
{
    // Only taken off screen: a closed top-level window would give up its native window
    // (and the hints written for it), and the next showing would make a new one.
    event->ignore();
    hide();
    emit closed();
}

} // namespace tolvi
