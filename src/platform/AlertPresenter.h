#pragma once

#include <QString>
#include <QStringList>

namespace tolvi {

// A modal alert of the program's own, and the desktop's warning sound.
class AlertPresenter
{
public:
    struct Alert
    {
        QString title;
        QString informativeText;
        // In the order they are offered; the first one named by defaultButton answers Return.
        QStringList buttons;
        int defaultButton = 0;
    };

    virtual ~AlertPresenter() = default;
    // Shows the alert in front of every other application's windows, activating this one,
    // and waits for the user. The index of the button chosen; -1 when the alert was closed
    // without one.
    virtual int runModal(const Alert &alert) = 0;
    // The desktop's warning sound (the bell).
    virtual void beep() = 0;
};

} // namespace tolvi
