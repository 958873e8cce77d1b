#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace tolvi {

// Where a top-level window goes so that all of it, its window manager's frame included, lies
// within the work area of its screen (the screen less its panels and docks): as large as it
// prefers where that fits, smaller down to its minimum where not, centred in what is left.
struct WorkAreaPlacement
{
    // `frame` is what the window manager adds around the window (its title bar above all).
    // With a work area smaller than the minimum, the window keeps its minimum and its top
    // left corner (and so its title bar) stays in the work area.
    static QRect fit(QSize preferred, QSize minimum, const QRect &workArea, const QMargins &frame);

    // The frame a window is given before its window manager has said: a title bar, drawn in
    // device pixels by window managers, here in the screen's logical pixels.
    static QMargins estimatedFrame(qreal devicePixelRatio);
};

// Keeps `window` within the work area of its screen each time it is shown: once its window
// manager has framed it, a window that reaches outside (it was placed before its frame was
// known, or its screen has shrunk since) is made to fit again. A window wholly inside stays
// where the user left it.
class WorkAreaKeeper : public QObject
{
public:
    explicit WorkAreaKeeper(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepWithin();

    QWidget &m_window;
    bool m_pending = false;
};

} // namespace tolvi
