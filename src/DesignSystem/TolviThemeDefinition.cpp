/*
 * Converts themes to and from JSON. toJson and fromJson handle one theme as an object. encodeList
 * writes a list as one compact JSON array, and decodeList reads it back element by element through
 * fromJson. Decoding is all-or-nothing at both levels: one bad field rejects the theme, and one
 * bad theme rejects the list.
 */
#include "DesignSystem/TolviThemeDefinition.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tolvi {

TolviThemeAppearanceColors TolviThemeDefinition::variant(bool isDark) const
{
    // Example: isDark true with only a light set returns the light set; with neither set, a
    // default-constructed colour set.
    const auto &preferred = isDark ? dark : light;
    const auto &other = isDark ? light : dark;
    if (preferred)
        return *preferred;
    if (other)
        return *other;
    return {};
}

QJsonObject TolviThemeDefinition::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("useVibrancy"), useVibrancy}};
    if (light)
        object.insert(QStringLiteral("light"), light->toJson());
    if (dark)
        object.insert(QStringLiteral("dark"), dark->toJson());
    return object;
}

std::optional<TolviThemeDefinition> TolviThemeDefinition::fromJson(const QJsonObject &object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue useVibrancy = object.value(QStringLiteral("useVibrancy"));
    if (!id.isString() || !name.isString() || !useVibrancy.isBool())
        return std::nullopt;
    TolviThemeDefinition theme;
    theme.id = id.toString();
    theme.name = name.toString();
    theme.useVibrancy = useVibrancy.toBool();
    // If either colour set fails to decode, the whole theme is rejected rather than that set being
    // dropped.
    if (!TolviThemeAppearanceColors::decodeOptional(object, QStringLiteral("light"), theme.light) ||
        !TolviThemeAppearanceColors::decodeOptional(object, QStringLiteral("dark"), theme.dark))
        return std::nullopt;
    return theme;
}

QByteArray TolviThemeDefinition::encodeList(const QList<TolviThemeDefinition> &themes)
{
    QJsonArray array;
    for (const TolviThemeDefinition &theme : themes)
        array.append(theme.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<TolviThemeDefinition>> TolviThemeDefinition::decodeList(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error and a valid document whose top level is not an array both give nothing.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<TolviThemeDefinition> themes;
    for (const QJsonValue &element : document.array()) {
        // A non-object element such as a number or null fails the whole list instead of being
        // skipped; an empty array gives an empty list, not nothing.
        if (!element.isObject())
            return std::nullopt;
        auto theme = fromJson(element.toObject());
        if (!theme)
            return std::nullopt;
        themes.append(*theme);
    }
    return themes;
}

} // namespace tolvi
