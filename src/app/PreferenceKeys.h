#pragma once

#include <QString>
#include <QStringList>

namespace tolvi::PreferenceKeys {

// The older name of the toasts' switch, carried over to the toaster's own key at start.
inline const QString legacyToastsEnabled = QStringLiteral("tolvi.settings.showToastNotifications");

// Every key of the preferences Tolvi reads, gathered from the objects that own each, so that
// the tolvi-defaults tool can tell a misspelt key from one Tolvi knows.
QStringList all();
bool isKnown(const QString &key);

} // namespace tolvi::PreferenceKeys
