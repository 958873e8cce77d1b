#pragma once

#include "platform/AppearanceSource.h"

namespace tolvi::test {

// An appearance that tests set: light or dark, and an accent colour.
class FakeAppearanceSource : public AppearanceSource
{
    Q_OBJECT
public:
    explicit FakeAppearanceSource(bool dark = false, QColor accent = QColor(0x30, 0x8C, 0xC6))
        : m_dark(dark), m_accent(accent)
    {
    }

    bool isDark() const override { return m_dark; }
    QColor accentColor() const override { return m_accent; }

    void setDark(bool dark)
    {
        if (dark == m_dark)
            return;
        m_dark = dark;
        emit changed();
    }
    void setAccentColor(const QColor &accent) { m_accent = accent; }

private:
    bool m_dark;
    QColor m_accent;
};

} // namespace tolvi::test
