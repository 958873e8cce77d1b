#pragma once

#include <QString>

namespace tolvi {

class AlertPresenter;
class SyntheticInput;
class UrlOpener;

// Whether the program may post the synthetic paste keystroke, and the alert that explains
// what to do when it may not. On this desktop nothing is granted per application: the
// keystroke can be posted when the display is X11 and offers the XTEST extension.
namespace AccessibilityPermission {

inline const QString alertTitle = QStringLiteral("Automatic Pasting Is Not Available");
inline const QString openHelpButton = QStringLiteral("Open Help");
inline const QString notNowButton = QStringLiteral("Not Now");

// Asked afresh on every call; never prompts the user.
bool isTrusted();
bool isTrusted(const SyntheticInput &input);

// A modal alert, activating the program first, with `informativeText` under the title and
// the buttons "Open Help" (the default) and "Not Now". The first opens the help page, which
// explains where pasting works; the second only closes the alert.
void presentAccessDeniedAlert(const QString &informativeText);
void presentAccessDeniedAlert(const QString &informativeText, AlertPresenter &presenter,
                              UrlOpener &opener);

// Nothing grants synthetic input on this desktop (an X display either offers XTEST or not),
// so where another system would open its settings this opens the help page, which explains
// how to run the program where pasting works. The result of the open is not reported.
void openSystemSettings();
void openSystemSettings(UrlOpener &opener);

} // namespace AccessibilityPermission
} // namespace tolvi
