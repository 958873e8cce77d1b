#pragma once

namespace tolvi {

// Whether a compositing manager runs on the screen the program uses. Without one, the
// transparent parts of a translucent window show up black, so themed surfaces are drawn
// opaque and rounded shapes come from a window mask instead.
class CompositorStatus
{
public:
    virtual ~CompositorStatus() = default;
    virtual bool isCompositing() const = 0;

    // The status of the program's display: an X11 display asks for the owner of the
    // _NET_WM_CM_S<screen> selection; any other platform (offscreen) has no compositor.
    static CompositorStatus &forApplication();
};

// A fixed answer, for tests and for callers that already know.
class FixedCompositorStatus final : public CompositorStatus
{
public:
    explicit FixedCompositorStatus(bool compositing) : m_compositing(compositing) {}
    bool isCompositing() const override { return m_compositing; }
    void setCompositing(bool compositing) { m_compositing = compositing; }

private:
    bool m_compositing;
};

} // namespace tolvi
