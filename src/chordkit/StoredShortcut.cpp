/*
 * Maps a shortcut name to its defaults key and converts a shortcut to and from its stored string.
 * encode writes the JSON text directly. decode parses it back with QJsonDocument and accepts only
 * a string whose JSON is an object with two integral members; anything else, such as the Boolean
 * false, gives no shortcut.
 */
#include "chordkit/StoredShortcut.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tolvi::StoredShortcut {
namespace {

const QString keyCodeMember = QStringLiteral("carbonKeyCode");
const QString modifiersMember = QStringLiteral("carbonModifiers");

// A JSON number that is a whole number within int range.
std::optional<int> intMember(const QJsonObject &object, const QString &member)
{
    // A missing member yields an undefined value, which fails isDouble.
    const QJsonValue value = object.value(member);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // A fraction such as 2.5 differs from its truncation and is rejected, as is any number outside
    // int range.
    if (number != static_cast<double>(static_cast<qint64>(number)) || number < INT_MIN ||
        number > INT_MAX)
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

QString key(const QString &name)
{
    // The name is used as is: "Paste" gives "Chordkit_Paste".
    return QStringLiteral("Chordkit_") + name;
}

QJsonValue encode(const Shortcut &shortcut)
{
    // Written by hand so that the members keep this order and no spaces creep in.
    return QJsonValue(QStringLiteral("{\"carbonKeyCode\":%1,\"carbonModifiers\":%2}")
                          .arg(shortcut.carbonKeyCode)
                          .arg(shortcut.carbonModifiers));
}

std::optional<Shortcut> decode(const std::optional<QJsonValue> &stored)
{
    if (!stored || !stored->isString())
        return std::nullopt;
    QJsonParseError error;
    // The stored value is a string whose text is JSON, so it is parsed a second time here.
    const QJsonDocument document = QJsonDocument::fromJson(stored->toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto keyCode = intMember(object, keyCodeMember);
    const auto modifiers = intMember(object, modifiersMember);
    // Extra members are ignored, and the modifiers are not filtered to the five masks here.
    if (!keyCode || !modifiers)
        return std::nullopt;
    return Shortcut{*keyCode, *modifiers};
}

} // namespace tolvi::StoredShortcut
