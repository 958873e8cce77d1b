#pragma once

namespace tolvi {

// The user's wish for less motion on screen: window fades then show and hide at once.
class MotionPreference
{
public:
    virtual ~MotionPreference() = default;
    virtual bool reduceMotion() const = 0;

    // The desktop's setting, read through the XDG desktop portal (GNOME's
    // enable-animations, KDE's AnimationDurationFactor) and followed while the program runs;
    // false when no portal answers.
    static MotionPreference &system();
};

class FixedMotionPreference final : public MotionPreference
{
public:
    explicit FixedMotionPreference(bool reduce = false) : m_reduce(reduce) {}
    bool reduceMotion() const override { return m_reduce; }
    void setReduceMotion(bool reduce) { m_reduce = reduce; }

private:
    bool m_reduce;
};

} // namespace tolvi
