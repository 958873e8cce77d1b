/*
 * Parses pasted theme JSON into a name and optional light and dark colour sets, checks it, and
 * builds a theme definition or throws an error that carries one sentence for the user. fromJson
 * checks only the shape of the JSON. make then applies the content rules in a fixed order, so the
 * first rule that fails decides which error the user sees. The error builds its sentence once, at
 * construction, and keeps it as UTF-8 bytes so what() can return it without allocating.
 */
#include "DesignSystem/TolviCustomThemeImporter.h"

#include <QJsonDocument>
#include <QUuid>

namespace tolvi {

QJsonObject TolviCustomThemeImport::toJson() const
{
    // The name is written even when it is empty; a colour set that is absent is left out rather
    // than written as null.
    QJsonObject object{{QStringLiteral("name"), name}};
    if (light)
        object.insert(QStringLiteral("light"), light->toJson());
    if (dark)
        object.insert(QStringLiteral("dark"), dark->toJson());
    return object;
}

QByteArray TolviCustomThemeImport::toJsonBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

std::optional<TolviCustomThemeImport> TolviCustomThemeImport::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error and valid JSON whose top level is an array or a scalar are refused the same
    // way.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue name = object.value(QStringLiteral("name"));
    // A missing key or a non-string name, such as a number, fails here; whether the name is empty
    // is checked later by make, after trimming.
    if (!name.isString())
        return std::nullopt;
    TolviCustomThemeImport import;
    import.name = name.toString();
    // A colour set that is present but cannot be decoded rejects the whole import, even if the
    // other set is fine.
    if (!TolviThemeAppearanceColors::decodeOptional(object, QStringLiteral("light"),
                                                    import.light) ||
        !TolviThemeAppearanceColors::decodeOptional(object, QStringLiteral("dark"), import.dark))
        return std::nullopt;
    return import;
}

// m_what is built from errorDescription, which reads m_kind, m_variant and m_fields; this works
// only because those members are declared, and so initialised, before m_what.
TolviCustomThemeImportError::TolviCustomThemeImportError(Kind kind, QString variant,
                                                         QStringList fields)
    : m_kind(kind)
    , m_variant(std::move(variant))
    , m_fields(std::move(fields))
    , m_what(errorDescription().toUtf8())
{
}

QString TolviCustomThemeImportError::errorDescription() const
{
    switch (m_kind) {
    case Kind::invalidJSON:
        return QStringLiteral("That doesn't look like valid theme JSON. Check it's valid JSON "
                              "matching the expected shape.");
    case Kind::missingName:
        return QStringLiteral("The theme needs a non-empty \"name\".");
    case Kind::noVariants:
        return QStringLiteral("The theme needs at least a \"light\" or \"dark\" color set.");
    case Kind::invalidHex:
        return QStringLiteral("Invalid hex color in \"") + m_variant + QStringLiteral("\": ") +
               m_fields.join(QStringLiteral(", ")) +
               QStringLiteral(". Colors must be #RRGGBB or #RRGGBBAA.");
    case Kind::tooLarge:
        return QStringLiteral("That theme is too large to keep: its name and colors can take at "
                              "most %1 KB.")
            .arg(TolviCustomThemeImporter::maximumStoredBytes / 1024);
    case Kind::nameTooLong:
        return QStringLiteral("The theme's \"name\" is too long: use at most %1 characters.")
            .arg(TolviCustomThemeImporter::maximumNameLength);
    case Kind::tooManyThemes:
        return QStringLiteral("You have %1 imported themes, the most Tolvi keeps. Remove one to "
                              "import another.")
            .arg(TolviCustomThemeImporter::maximumCustomThemes);
    }
    // Reached only for a Kind value outside the listed enumerators, which gives an empty sentence.
    return {};
}

namespace TolviCustomThemeImporter {

TolviThemeDefinition make(const QByteArray &json, const std::optional<QString> &id)
{
    const auto import = TolviCustomThemeImport::fromJson(json);
    if (!import)
        throw TolviCustomThemeImportError::invalidJSON();
    // Because of the trim, a name made only of spaces counts as missing, and the trimmed name is
    // what gets length-checked and stored.
    const QString name = import->name.trimmed();
    if (name.isEmpty())
        throw TolviCustomThemeImportError::missingName();
    // QString::size counts UTF-16 code units, so characters outside the Basic Multilingual Plane
    // count twice towards the limit.
    if (name.size() > maximumNameLength)
        throw TolviCustomThemeImportError::nameTooLong();
    if (!import->light && !import->dark)
        throw TolviCustomThemeImportError::noVariants();
    // Light is checked before dark, so when both sets have bad colours only the light fields are
    // reported.
    if (import->light) {
        const QStringList invalid = import->light->invalidHexFields();
        if (!invalid.isEmpty())
            throw TolviCustomThemeImportError::invalidHex(QStringLiteral("light"), invalid);
    }
    if (import->dark) {
        const QStringList invalid = import->dark->invalidHexFields();
        if (!invalid.isEmpty())
            throw TolviCustomThemeImportError::invalidHex(QStringLiteral("dark"), invalid);
    }
    TolviThemeDefinition theme;
    // A caller-supplied id is used exactly as given, with no prefix; otherwise the id is idPrefix
    // followed by a new UUID in upper case without braces.
    theme.id = id ? *id : idPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    theme.name = name;
    theme.useVibrancy = true;
    theme.light = import->light;
    theme.dark = import->dark;
    // Size is measured on the compact serialisation of the finished theme, including id and
    // useVibrancy, so whitespace and ignored keys in the pasted text do not count; this check runs
    // last, after every content rule has passed.
    if (QJsonDocument(theme.toJson()).toJson(QJsonDocument::Compact).size() > maximumStoredBytes)
        throw TolviCustomThemeImportError::tooLarge();
    return theme;
}

} // namespace TolviCustomThemeImporter
} // namespace tolvi
