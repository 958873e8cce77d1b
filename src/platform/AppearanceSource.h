#pragma once

#include <QColor>
#include <QObject>

namespace tolvi {

// Where the desktop's light or dark appearance and its accent colour come from. Themed
// colours are resolved for one of the two appearances; the theme manager follows this
// source. Tests hand in a fake; the program uses DesktopAppearanceSource.
class AppearanceSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AppearanceSource() override = default;

    // True when the desktop asks for a dark appearance; no answer counts as light.
    virtual bool isDark() const = 0;
    // The desktop's accent (selection) colour, read afresh on each call.
    virtual QColor accentColor() const = 0;

signals:
    // isDark() changed.
    void changed();
};

} // namespace tolvi
