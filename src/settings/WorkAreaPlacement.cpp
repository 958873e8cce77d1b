#include "settings/WorkAreaPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tolvi {

QRect WorkAreaPlacement::fit(QSize preferred, QSize minimum, const QRect &workArea,
                             const QMargins &frame)
{
    const QRect room = workArea.marginsRemoved(frame);
    const QSize size = preferred.boundedTo(room.size()).expandedTo(minimum);
    // Centred in the room; where it is larger than the room, from the room's top left.
    const int x = room.left() + std::max(0, (room.width() - size.width()) / 2);
    const int y = room.top() + std::max(0, (room.height() - size.height()) / 2);
    return {QPoint(x, y), size};
}

QMargins WorkAreaPlacement::estimatedFrame(qreal devicePixelRatio)
{
    // About the tallest title bar of the common window managers' default themes. Their side
    // and bottom borders are a pixel or two, left to WorkAreaKeeper once they are known.
    constexpr int titleBar = 32;
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    return {0, int(std::ceil(titleBar / ratio)), 0, 0};
}

WorkAreaKeeper::WorkAreaKeeper(QWidget &window) : QObject(&window), m_window(window)
{
    window.installEventFilter(this);
}

bool WorkAreaKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Show) {
        // The window handle exists from now on; its first exposure comes after the window
        // manager has framed it.
        m_pending = true;
        if (QWindow *handle = m_window.windowHandle())
            handle->installEventFilter(this);
    } else if (watched == m_window.windowHandle() && event->type() == QEvent::Expose && m_pending &&
               m_window.windowHandle()->isExposed()) {
        m_pending = false;
        keepWithin();
    }
    return QObject::eventFilter(watched, event);
}

void WorkAreaKeeper::keepWithin()
{
    QScreen *screen = m_window.screen();
    if (!screen)
        return;
    const QRect workArea = screen->availableGeometry();
    const QRect frame = m_window.frameGeometry();
    if (workArea.contains(frame))
        return;
    const QMargins margins(
        m_window.geometry().left() - frame.left(), m_window.geometry().top() - frame.top(),
        frame.right() - m_window.geometry().right(), frame.bottom() - m_window.geometry().bottom());
    // The size the user gave it is kept where it still fits.
    const QRect fitted =
        WorkAreaPlacement::fit(m_window.size(), m_window.minimumSize(), workArea, margins);
    m_window.resize(fitted.size());
    m_window.move(fitted.topLeft() - QPoint(margins.left(), margins.top()));
}

} // namespace tolvi
