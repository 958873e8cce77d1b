/*
 * Drives every per-field operation of a theme colour set from one table pairing each field with
 * its JSON key and a pointer to its member. Lookup by field indexes the table by the enum's value.
 * Merging, validation and JSON conversion walk the table in order. A new field therefore needs an
 * enum value, a member, a table row in enum order and a larger fieldCount.
 */
#include "DesignSystem/TolviThemeAppearanceColors.h"

#include "DesignSystem/TolviThemeHex.h"

namespace tolvi {

namespace {

using Field = TolviThemeColorField;
using Member = std::optional<QString> TolviThemeAppearanceColors::*;

struct FieldEntry
{
    Field field;
    const char16_t *name;
    Member member;
};

// The fields in their fixed order, with their JSON keys.
constexpr std::array<FieldEntry, TolviThemeAppearanceColors::fieldCount> fieldTable{{
    {Field::backgroundWindow, u"backgroundWindow", &TolviThemeAppearanceColors::backgroundWindow},
    {Field::backgroundCard, u"backgroundCard", &TolviThemeAppearanceColors::backgroundCard},
    {Field::borderCard, u"borderCard", &TolviThemeAppearanceColors::borderCard},
    {Field::borderPanel, u"borderPanel", &TolviThemeAppearanceColors::borderPanel},
    {Field::textPrimary, u"textPrimary", &TolviThemeAppearanceColors::textPrimary},
    {Field::textSecondary, u"textSecondary", &TolviThemeAppearanceColors::textSecondary},
    {Field::accent, u"accent", &TolviThemeAppearanceColors::accent},
    {Field::categoryLink, u"categoryLink", &TolviThemeAppearanceColors::categoryLink},
    {Field::categoryImage, u"categoryImage", &TolviThemeAppearanceColors::categoryImage},
    {Field::categoryFile, u"categoryFile", &TolviThemeAppearanceColors::categoryFile},
    {Field::categoryVideo, u"categoryVideo", &TolviThemeAppearanceColors::categoryVideo},
    {Field::categoryColor, u"categoryColor", &TolviThemeAppearanceColors::categoryColor},
    {Field::categoryAudio, u"categoryAudio", &TolviThemeAppearanceColors::categoryAudio},
    {Field::categoryEmail, u"categoryEmail", &TolviThemeAppearanceColors::categoryEmail},
    {Field::categoryCode, u"categoryCode", &TolviThemeAppearanceColors::categoryCode},
}};

const FieldEntry &entry(Field field)
{
    // Indexing by the enum's numeric value finds the right row only because the table lists fields
    // in enum order.
    return fieldTable[std::size_t(field)];
}

QString nameOf(const FieldEntry &e)
{
    return QString::fromUtf16(e.name);
}

} // namespace

const std::array<TolviThemeColorField, TolviThemeAppearanceColors::fieldCount> &
TolviThemeAppearanceColors::fields()
{
    // Built once, on the first call, from the table and returned by reference from then on.
    static const auto all = [] {
        std::array<TolviThemeColorField, fieldCount> result{};
        for (std::size_t i = 0; i < fieldTable.size(); ++i)
            result[i] = fieldTable[i].field;
        return result;
    }();
    return all;
}

QString TolviThemeAppearanceColors::fieldName(TolviThemeColorField field)
{
    return nameOf(entry(field));
}

const std::optional<QString> &TolviThemeAppearanceColors::value(TolviThemeColorField field) const
{
    return this->*(entry(field).member);
}

std::optional<QString> &TolviThemeAppearanceColors::value(TolviThemeColorField field)
{
    return this->*(entry(field).member);
}

TolviThemeAppearanceColors
TolviThemeAppearanceColors::merged(const TolviThemeAppearanceColors &over) const
{
    TolviThemeAppearanceColors result = *this;
    for (const FieldEntry &e : fieldTable) {
        // Starts from a copy of this set, so only its absent fields are filled, each from the same
        // field of over; a field absent in both stays absent.
        if (!(result.*e.member))
            result.*e.member = over.*e.member;
    }
    return result;
}

QStringList TolviThemeAppearanceColors::invalidHexFields() const
{
    QStringList invalid;
    for (const FieldEntry &e : fieldTable) {
        const auto &value = this->*e.member;
        // Absent fields are skipped; a present one is named when the hex parser returns nothing
        // for it.
        if (value && !TolviThemeHex::components(*value))
            invalid.append(nameOf(e));
    }
    return invalid;
}

QJsonObject TolviThemeAppearanceColors::toJson() const
{
    QJsonObject object;
    for (const FieldEntry &e : fieldTable) {
        if (const auto &value = this->*e.member)
            object.insert(nameOf(e), *value);
    }
    return object;
}

std::optional<TolviThemeAppearanceColors>
TolviThemeAppearanceColors::fromJson(const QJsonObject &object)
{
    TolviThemeAppearanceColors colors;
    for (const FieldEntry &e : fieldTable) {
        const QJsonValue value = object.value(nameOf(e));
        // Missing and null keys both leave the field absent, matching toJson, which omits absent
        // fields.
        if (value.isUndefined() || value.isNull())
            continue;
        // A single non-string value, such as a number, rejects the whole set even if other fields
        // decoded.
        if (!value.isString())
            return std::nullopt;
        colors.*e.member = value.toString();
    }
    return colors;
}

bool TolviThemeAppearanceColors::decodeOptional(const QJsonObject &object, const QString &key,
                                                std::optional<TolviThemeAppearanceColors> &out)
{
    const QJsonValue value = object.value(key);
    // Absence is success with out cleared, so no earlier value in out survives.
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isObject())
        return false;
    // A present object that fails to decode leaves out empty and returns false; the return value
    // alone tells it apart from absence.
    out = fromJson(value.toObject());
    return out.has_value();
}

} // namespace tolvi
