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

inline const QString alertTitle = QStringLiteral("Accessibility Access Needed");
inline const QString openSystemSettingsButton = QStringLiteral("Open System Settings");
inline const QString notNowButton = QStringLiteral("Not Now");

// Asked afresh on every call; never prompts the user.
bool isTrusted();
bool isTrusted(const SyntheticInput &input);

// A modal alert, activating the program first, with `informativeText` under the title and
// the buttons "Open System Settings" (the default) and "Not Now". The first opens the place
// that explains the permission; the second only closes the alert.
void presentAccessDeniedAlert(const QString &informativeText);
void presentAccessDeniedAlert(const QString &informativeText, AlertPresenter &presenter,
                              UrlOpener &opener);

// There is no settings pane that grants synthetic input on this desktop, so this opens the
// help page, which explains how to run the program where pasting works. The result of the
// open is not reported.
void openSystemSettings();
void openSystemSettings(UrlOpener &opener);

} // namespace AccessibilityPermission
} // namespace tolvi
