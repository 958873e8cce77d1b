/*
 * Answers whether synthetic input can be posted, and shows the alert for when it cannot. Each
 * function without arguments forwards to its overload with the shared X11 input, message-box
 * presenter or desktop URL opener, so callers can pass their own.
 */
#include "system/AccessibilityPermission.h"

#include "platform/AlertPresenter.h"
#include "platform/linux/desktop/DesktopUrlOpener.h"
#include "platform/x11/MessageBoxAlertPresenter.h"
#include "platform/x11/X11SyntheticInput.h"
#include "system/TolviWebsiteConfiguration.h"

namespace tolvi::AccessibilityPermission {

bool isTrusted()
{
    return isTrusted(X11SyntheticInput::shared());
}

bool isTrusted(const SyntheticInput &input)
{
    return input.isAvailable();
}

void presentAccessDeniedAlert(const QString &informativeText)
{
    presentAccessDeniedAlert(informativeText, MessageBoxAlertPresenter::shared(),
                             DesktopUrlOpener::shared());
}

void presentAccessDeniedAlert(const QString &informativeText, AlertPresenter &presenter,
                              UrlOpener &opener)
{
    const AlertPresenter::Alert alert{
        alertTitle, informativeText, {openHelpButton, notNowButton}, 0};
    // Index 0 is the first button, "Open Help"; any other result does nothing.
    if (presenter.runModal(alert) == 0)
        openSystemSettings(opener);
}

void openSystemSettings()
{
    openSystemSettings(DesktopUrlOpener::shared());
}

void openSystemSettings(UrlOpener &opener)
{
    TolviWebsiteConfiguration::openPage(TolviWebsiteConfiguration::helpURL, opener);
}

} // namespace tolvi::AccessibilityPermission
