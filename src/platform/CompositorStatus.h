#pragma once

#include <QtGlobal>

class QWidget;

namespace tolvi {

// Whether a compositing manager runs on the screen the program uses. Without one, the
// transparent parts of a translucent window show up black, so themed surfaces are drawn
// opaque and rounded shapes come from a window mask instead.
class CompositorStatus
{
public:
    virtual ~CompositorStatus() = default;
    virtual bool isCompositing() const = 0;
    // Whether the compositor blurs what lies behind a window that asks for it (KWin's
    // blur-behind hint, listed in _NET_SUPPORTED).
    virtual bool offersBlurBehind() const { return false; }
    // Asks the compositor to blur what lies behind the whole of this top-level window.
    // Does nothing where blur is not offered.
    virtual void askForBlurBehind(QWidget *window) const { Q_UNUSED(window); }

    // The status of the program's display: an X11 display asks for the owner of the
    // _NET_WM_CM_S<screen> selection; any other platform (offscreen) has no compositor.
    static CompositorStatus &forApplication();
};

// A fixed answer, for tests and for callers that already know.
class FixedCompositorStatus final : public CompositorStatus
{
public:
    explicit FixedCompositorStatus(bool compositing, bool blurBehind = false)
        : m_compositing(compositing), m_blurBehind(blurBehind)
    {
    }
    bool isCompositing() const override { return m_compositing; }
    bool offersBlurBehind() const override { return m_compositing && m_blurBehind; }
    void askForBlurBehind(QWidget *window) const override
    {
        if (offersBlurBehind())
            ++blurRequests;
        Q_UNUSED(window);
    }
    void setCompositing(bool compositing) { m_compositing = compositing; }
    void setBlurBehind(bool blurBehind) { m_blurBehind = blurBehind; }

    mutable int blurRequests = 0;

private:
    bool m_compositing;
    bool m_blurBehind;
};

} // namespace tolvi
