#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

namespace tolvi {

class CompositorStatus;
class HistoryPanelView;

// The floating window of the history panel: a frameless tool window that stays on top of
// the others (an ordinary window where the window manager gives the keyboard to nothing
// else; never a popup, which would close on its own delete confirmation), with the rounded
// panel look around the panel view. Its title, never shown, is "Tolvi History", so the
// desktop's tools can find it.
//
// Dragging its background moves it. The panel moves itself rather than handing the drag to
// the window manager: a window manager's move grabs the pointer and the keyboard, which takes
// the active window from the panel (and a plain click, released before the manager saw it,
// leaves the manager's move hanging on the pointer).
class TolviPanel : public QWidget
{
    Q_OBJECT
public:
    static inline const QString windowTitleText = QStringLiteral("Tolvi History");

    TolviPanel(HistoryPanelView *view, CompositorStatus &compositor, QWidget *parent = nullptr);
    HistoryPanelView *view() const { return m_view; }

    // Whether a press on the background is being held (and the panel follows the pointer).
    bool isBeingDragged() const { return m_dragOffset.has_value(); }

signals:
    // The panel stopped being the active window.
    void didResignKey();
    // The background was let go of after a press on it.
    void dragEnded();

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    HistoryPanelView *m_view;
    // While the background is held: the pointer's place relative to the panel's origin.
    std::optional<QPoint> m_dragOffset;
};

} // namespace tolvi
