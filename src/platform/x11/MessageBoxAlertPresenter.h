#pragma once

#include "platform/AlertPresenter.h"

namespace tolvi {

// Alerts as Qt message boxes. The box asks the window manager to activate it as a pager
// would (EWMH source indication 2), which focus-stealing prevention lets through even while
// another application is in front; the program has no window of its own to raise instead.
class MessageBoxAlertPresenter final : public AlertPresenter
{
public:
    int runModal(const Alert &alert) override;
    void beep() override;

    static MessageBoxAlertPresenter &shared();
};

} // namespace tolvi
