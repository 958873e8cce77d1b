#include "DesignSystem/WindowAnimations.h"

#include "DesignSystem/TolviTheme.h"
#include "platform/Clock.h"
#include "platform/CompositorStatus.h"
#include "platform/MotionPreference.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <memory>

namespace tolvi {

WindowMotionContext WindowMotionContext::system()
{
    return {MotionPreference::system(), Scheduler::mainThread(),
            CompositorStatus::forApplication()};
}

bool WindowMotionContext::fadesAreVisible() const
{
    return !motion.reduceMotion() && compositor.isCompositing();
}

namespace {

const char fadeLinkName[] = "tolviWindowFade";

// One fade of one window. It is not a child of the window: a fade-out's completion must run
// even when the window is destroyed before the fade ends, so the fade owns itself and goes
// away once it has finished.
class WindowFade final : public QObject
{
public:
    WindowFade(QWidget *window, bool fadingOut, std::function<void()> completion)
        : m_window(window), m_fadingOut(fadingOut), m_completion(std::move(completion))
    {
    }

    bool isFadingOut() const { return m_fadingOut; }

    void start(double seconds, const QEasingCurve &curve, double to, Scheduler &scheduler)
    {
        m_animation = new QPropertyAnimation(m_window.data(), "windowOpacity", this);
        m_animation->setDuration(int(seconds * 1000));
        m_animation->setEasingCurve(curve);
        m_animation->setEndValue(to);
        m_animation->start();
        m_end = scheduler.after(Scheduler::fromSeconds(seconds), [this] { finish(); });
    }

    // Ends the fade now: the completion runs (once), then the window is whole again.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_end.reset();
        if (m_animation)
            m_animation->stop();
        if (auto completion = std::exchange(m_completion, nullptr))
            completion();
        if (m_window)
            m_window->setWindowOpacity(1.0);
        deleteLater();
    }

private:
    QPointer<QWidget> m_window;
    bool m_fadingOut;
    bool m_finished = false;
    std::function<void()> m_completion;
    QPointer<QPropertyAnimation> m_animation;
    std::unique_ptr<ScheduledCall> m_end;
};

// Lets the window find its running fade; dies with the window, the fade does not.
class FadeLink final : public QObject
{
public:
    explicit FadeLink(QWidget *window) : QObject(window)
    {
        setObjectName(QLatin1String(fadeLinkName));
    }
    QPointer<WindowFade> fade;
};

FadeLink *existingLinkOf(QWidget *window)
{
    // Found by name: the link has no meta-object of its own.
    return static_cast<FadeLink *>(
        window->findChild<QObject *>(QLatin1String(fadeLinkName), Qt::FindDirectChildrenOnly));
}

FadeLink *linkOf(QWidget *window)
{
    FadeLink *link = existingLinkOf(window);
    return link ? link : new FadeLink(window);
}

void finishRunningFade(QWidget *window)
{
    FadeLink *link = existingLinkOf(window);
    if (!link)
        return;
    if (WindowFade *fade = link->fade)
        fade->finish();
    link->fade = nullptr;
}

void orderFront(QWidget *window, bool makeKey)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating, !makeKey);
    window->show();
    window->raise();
    if (makeKey)
        window->activateWindow();
}

} // namespace

void tolviFadeIn(QWidget *window, bool makeKey, WindowMotionContext context)
{
    if (!window)
        return;
    finishRunningFade(window);
    if (!context.fadesAreVisible()) {
        window->setWindowOpacity(1.0);
        orderFront(window, makeKey);
        return;
    }
    window->setWindowOpacity(0.0);
    orderFront(window, makeKey);
    auto *fade = new WindowFade(window, false, nullptr);
    linkOf(window)->fade = fade;
    fade->start(TolviTheme::Motion::Panel::enterDuration, TolviTheme::Motion::Panel::enterTiming(),
                1.0, context.scheduler);
}

void tolviFadeOut(QWidget *window, std::function<void()> completion, WindowMotionContext context)
{
    // A fade under way ends first (a fade-out's completion runs now), so each completion
    // still runs exactly once, and in the order the fades were asked for.
    if (window)
        finishRunningFade(window);
    if (!window || !window->isVisible() || !context.fadesAreVisible()) {
        if (completion)
            completion();
        return;
    }
    auto *fade = new WindowFade(window, true, std::move(completion));
    linkOf(window)->fade = fade;
    fade->start(TolviTheme::Motion::Panel::exitDuration, TolviTheme::Motion::Panel::exitTiming(),
                0.0, context.scheduler);
}

} // namespace tolvi
