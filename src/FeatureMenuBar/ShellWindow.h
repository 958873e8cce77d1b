#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>

namespace tolvi {

// The program's icon: the one the icon theme has for "tolvi" (an installed copy), else the
// artwork built into the program.
QIcon applicationIcon();

// The same icon, looked up and drawn the first time something draws it (a window of ours is
// made, a box is shown). The program's icon for every window can be set at start-up with
// it: finding and drawing the artwork (the SVG renderer and its library) waits until a
// window needs it, and an idle program in the tray never does.
QIcon deferredApplicationIcon();

// Shows the window and brings it to the front as the active window, also while another
// application is in front: the window manager is asked on the user's behalf, as a pager would.
void bringToFront(QWidget *window);

// A fixed-size dialog of the shell (onboarding, About, updates): a title bar with at most a
// close button, never minimise or maximise. It is built once and kept when closed. Escape
// closes it while it is the active window, and the window manager's close button (or Alt+F4)
// does exactly what Escape does: the window closes and nothing else happens.
class ShellWindow : public QWidget
{
    Q_OBJECT
public:
    // `closable` decides whether the title bar offers a close button at all.
    ShellWindow(const QString &title, QSize size, bool closable, QWidget *parent = nullptr);

signals:
    // The window was closed, by Escape or by the window manager.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_closable;
};

} // namespace tolvi
