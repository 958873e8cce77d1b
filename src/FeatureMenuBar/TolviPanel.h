#pragma once

#include <QWidget>

namespace tolvi {

class CompositorStatus;
class HistoryPanelView;

// The floating window of the history panel: a frameless tool window that stays on top of
// the others (an ordinary window where the window manager gives the keyboard to nothing
// else; never a popup, which closes at a click outside it), with the rounded panel look
// around the panel view. Its title, never shown, is "Tolvi History", so
// the desktop's tools can find it. Dragging its background moves it.
class TolviPanel : public QWidget
{
    Q_OBJECT
public:
    static inline const QString windowTitleText = QStringLiteral("Tolvi History");

    TolviPanel(HistoryPanelView *view, CompositorStatus &compositor, QWidget *parent = nullptr);
    HistoryPanelView *view() const { return m_view; }

signals:
    // The panel stopped being the active window.
    void didResignKey();

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    HistoryPanelView *m_view;
};

} // namespace tolvi
