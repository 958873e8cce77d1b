#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tolvi {

// The fifteen colours a theme may set for one appearance, in their fixed order.
enum class TolviThemeColorField {
    backgroundWindow,
    backgroundCard,
    borderCard,
    borderPanel,
    textPrimary,
    textSecondary,
    accent,
    categoryLink,
    categoryImage,
    categoryFile,
    categoryVideo,
    categoryColor,
    categoryAudio,
    categoryEmail,
    categoryCode,
};

// One colour set of a theme: fifteen optional hex colour texts. An absent field leaves the
// colour to the default theme's set and then to the fallback of the token that reads it.
struct TolviThemeAppearanceColors
{
    std::optional<QString> backgroundWindow;
    std::optional<QString> backgroundCard;
    std::optional<QString> borderCard;
    std::optional<QString> borderPanel;
    std::optional<QString> textPrimary;
    std::optional<QString> textSecondary;
    std::optional<QString> accent;
    std::optional<QString> categoryLink;
    std::optional<QString> categoryImage;
    std::optional<QString> categoryFile;
    std::optional<QString> categoryVideo;
    std::optional<QString> categoryColor;
    std::optional<QString> categoryAudio;
    std::optional<QString> categoryEmail;
    std::optional<QString> categoryCode;

    friend bool operator==(const TolviThemeAppearanceColors &,
                           const TolviThemeAppearanceColors &) = default;

    static constexpr int fieldCount = 15;
    // The fields in order; their names are the JSON keys.
    static const std::array<TolviThemeColorField, fieldCount> &fields();
    static QString fieldName(TolviThemeColorField field);

    const std::optional<QString> &value(TolviThemeColorField field) const;
    std::optional<QString> &value(TolviThemeColorField field);

    // Field by field: this set's value when present (even an empty or bad one), else the
    // fallback's.
    TolviThemeAppearanceColors merged(const TolviThemeAppearanceColors &over) const;
    // Names of the present fields that are not a valid theme hex colour, in field order.
    QStringList invalidHexFields() const;

    // Only the present fields are written.
    QJsonObject toJson() const;
    // Every key is optional, null means absent, other keys are ignored; a value that is
    // neither a string nor null makes the whole set undecodable (nothing).
    static std::optional<TolviThemeAppearanceColors> fromJson(const QJsonObject &object);
    // The optional colour set stored under `key`: absent or null leaves `out` empty and
    // succeeds; anything but a valid colour object fails.
    static bool decodeOptional(const QJsonObject &object, const QString &key,
                               std::optional<TolviThemeAppearanceColors> &out);
};

} // namespace tolvi
