#pragma once

#include "DesignSystem/TolviThemeDefinition.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace tolvi {

// The JSON a user pastes to import a theme: a name and one or two colour sets. It has no
// "id" (the importer assigns one) and no "useVibrancy" (imported themes always use it).
struct TolviCustomThemeImport
{
    QString name;
    std::optional<TolviThemeAppearanceColors> light;
    std::optional<TolviThemeAppearanceColors> dark;

    // "name" always; "light" and "dark" only when present, with their present fields.
    QJsonObject toJson() const;
    QByteArray toJsonBytes() const;
    // Nothing unless the bytes are a JSON object whose "name" is a string and whose
    // "light"/"dark" are colour-set objects, null or missing. Other keys are ignored.
    static std::optional<TolviCustomThemeImport> fromJson(const QByteArray &json);
};

// Why an import was refused, as one sentence for the user.
class TolviCustomThemeImportError : public std::exception
{
public:
    enum class Kind {
        invalidJSON,
        missingName,
        noVariants,
        invalidHex,
        tooLarge,
        nameTooLong,
        tooManyThemes
    };

    static TolviCustomThemeImportError invalidJSON() { return {Kind::invalidJSON, {}, {}}; }
    static TolviCustomThemeImportError missingName() { return {Kind::missingName, {}, {}}; }
    static TolviCustomThemeImportError noVariants() { return {Kind::noVariants, {}, {}}; }
    // Bounds that keep the stored preferences small (see TolviCustomThemeImporter).
    static TolviCustomThemeImportError tooLarge() { return {Kind::tooLarge, {}, {}}; }
    static TolviCustomThemeImportError nameTooLong() { return {Kind::nameTooLong, {}, {}}; }
    static TolviCustomThemeImportError tooManyThemes() { return {Kind::tooManyThemes, {}, {}}; }
    static TolviCustomThemeImportError invalidHex(const QString &variant, const QStringList &fields)
    {
        return {Kind::invalidHex, variant, fields};
    }

    Kind kind() const { return m_kind; }
    // For invalidHex: "light" or "dark", and the bad fields in field order.
    const QString &variant() const { return m_variant; }
    const QStringList &fields() const { return m_fields; }

    // The sentence shown to the user, unchanged.
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    TolviCustomThemeImportError(Kind kind, QString variant, QStringList fields);

    Kind m_kind;
    QString m_variant;
    QStringList m_fields;
    QByteArray m_what;
};

// Turns pasted JSON into a theme, or refuses it. Stores nothing and does not make the name
// unique; the theme manager does both.
namespace TolviCustomThemeImporter {

inline const QString idPrefix = QStringLiteral("custom.");

// Bounds on what an import may store, so that no theme can make the preferences file too
// large to read: a stored theme (its name and colours as written, with its id) of at most
// 16 KiB (a full theme takes about 1 KiB) and a name of at most 100 characters; the theme
// manager keeps at most 100 imported themes. Members of the text that are not stored (notes,
// padding) count for nothing.
constexpr qsizetype maximumStoredBytes = 16 * 1024;
constexpr qsizetype maximumNameLength = 100;
constexpr qsizetype maximumCustomThemes = 100;

// The theme with the given id, or "custom." and a new upper-case UUID when none is given.
// Throws TolviCustomThemeImportError; a name over maximumNameLength is refused after the name
// check (nameTooLong), a theme that would store over maximumStoredBytes last (tooLarge).
TolviThemeDefinition make(const QByteArray &json, const std::optional<QString> &id = std::nullopt);

} // namespace TolviCustomThemeImporter
} // namespace tolvi
