#pragma once

#include <functional>

class QWidget;

namespace tolvi {

class CompositorStatus;
class MotionPreference;
class Scheduler;

// The fades take their durations and curves from TolviTheme::Motion::Panel. Qt cannot scale
// the contents of a top-level window, so they animate the window's opacity alone.
//
// What the fades depend on: the user's reduce-motion wish, the scheduler that ends every
// fade after its duration, and whether a compositor runs. Without one the opacity of a
// window shows nothing: a fade would only keep the window on screen, or short of whole, for
// its duration, so windows then show and hide at once.
struct WindowMotionContext
{
    const MotionPreference &motion;
    Scheduler &scheduler;
    const CompositorStatus &compositor;

    // Whether a fade would be seen: motion is not reduced and a compositor runs.
    bool fadesAreVisible() const;

    static WindowMotionContext system();
};

// Brings the window to the front and fades it in (at once, whole, where a fade would not be
// seen). With `makeKey` it also becomes the active window; without, it shows without taking
// the focus. A fade-out still under way is finished first, its completion included, so a
// late completion cannot hide the window again.
void tolviFadeIn(QWidget *window, bool makeKey,
                 WindowMotionContext context = WindowMotionContext::system());

// Fades the window out and then runs `completion` exactly once: at once (before returning)
// when the fade would not be seen or the window is not visible, else after the exit
// duration. After
// the completion the window's opacity is back at 1, so the next showing starts whole. The
// window is not hidden: the completion decides that.
void tolviFadeOut(QWidget *window, std::function<void()> completion,
                  WindowMotionContext context = WindowMotionContext::system());

} // namespace tolvi
