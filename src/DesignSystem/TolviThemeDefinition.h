#pragma once

#include "DesignSystem/TolviThemeAppearanceColors.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tolvi {

// A theme: a named pair of optional colour sets, one per appearance. Built-in themes have
// a slug id ("default", "dracula"); imported ones "custom." and an upper-case UUID.
struct TolviThemeDefinition
{
    QString id;
    QString name;
    bool useVibrancy = true;
    std::optional<TolviThemeAppearanceColors> light;
    std::optional<TolviThemeAppearanceColors> dark;

    friend bool operator==(const TolviThemeDefinition &, const TolviThemeDefinition &) = default;

    // The set for the appearance, else the other set, else a set with every field absent.
    TolviThemeAppearanceColors variant(bool isDark) const;

    // "id", "name", "useVibrancy" always; "light" and "dark" when present.
    QJsonObject toJson() const;
    // "id" and "name" strings and "useVibrancy" a Boolean are required; "light"/"dark" may
    // be missing or null. Anything else gives nothing.
    static std::optional<TolviThemeDefinition> fromJson(const QJsonObject &object);

    // The stored list of imported themes: a UTF-8 JSON array of theme objects.
    static QByteArray encodeList(const QList<TolviThemeDefinition> &themes);
    // Nothing when the bytes are not such an array or any one element does not decode.
    static std::optional<QList<TolviThemeDefinition>> decodeList(const QByteArray &json);
};

} // namespace tolvi
