#pragma once

#include "chordkit/Shortcut.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace tolvi {

// How a shortcut sits in the defaults: under "Chordkit_<name>", a string holding the compact
// JSON object {"carbonKeyCode":…,"carbonModifiers":…}, or the Boolean false for a cleared
// name that has a default.
namespace StoredShortcut {

QString key(const QString &name);
// The string value of a set shortcut.
QJsonValue encode(const Shortcut &shortcut);
// The shortcut a stored value holds: none for a missing value, false, or anything that is not
// a string holding that JSON object with two integer members.
std::optional<Shortcut> decode(const std::optional<QJsonValue> &stored);

} // namespace StoredShortcut
} // namespace tolvi
