#include "FeatureMenuBar/ShellWindow.h"

#include "platform/DesktopWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <memory>
#include <optional>

// The resources of a static library are registered by hand, outside any namespace.
static void initMenuBarResources()
{
    Q_INIT_RESOURCE(menubar);
}

namespace tolvi {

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
    desktopWindows::requestActivation(*window);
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
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
            static_cast<QWidget *>(watched)->window() == this) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShellWindow::showEvent(QShowEvent *event)
{
    // Before the window is mapped, which is when the window manager reads the hints.
    desktopWindows::offerOnlyMoveAndClose(*this, m_closable);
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
