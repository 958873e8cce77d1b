/*
 * Builds the typed reads and writes of DefaultsStore on its three virtual primitives (object,
 * setObject, removeObject). It also chooses the process-wide store exactly once. That store is a
 * JSON file at the user's standard path, a JSON file at a path given to placeStandardAt, or memory
 * alone. placeStandardAt counts only before the first standard() call, which fixes the choice.
 */
#include "platform/DefaultsStore.h"

#include "platform/InMemoryDefaultsStore.h"
#include "platform/linux/files/JsonFileDefaultsStore.h"

#include <QJsonArray>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace tolvi {

std::optional<qint64> DefaultsStore::integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // QJsonValue keeps integers exactly; a fractional or out-of-range number maps to the
    // fallback, so two different fallbacks agreeing means the number is integral.
    const qint64 low = value.toInteger(std::numeric_limits<qint64>::min());
    // Example: 2.5 gives the minimum as low and the maximum as high, so none is returned; 42 gives
    // 42 for both.
    const qint64 high = value.toInteger(std::numeric_limits<qint64>::max());
    if (low != high)
        return std::nullopt;
    return low;
}

bool DefaultsStore::booleanReading(const QJsonValue &value)
{
    // Traced cases: " Yes " after trimming is true, "0" is false, "2" is true, and "1.5" fails
    // toLongLong and is false. Null, arrays and objects fall to the default and read false.
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0.0;
    case QJsonValue::String: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        return ok && number != 0;
    }
    default:
        return false;
    }
}

bool DefaultsStore::boolValue(const QString &key) const
{
    const auto value = object(key);
    // An absent key reads false.
    return value && booleanReading(*value);
}

std::optional<bool> DefaultsStore::boolIfBool(const QString &key) const
{
    const auto value = object(key);
    // Strict where boolValue is lenient: the number 1 or the string "true" gives none here.
    if (!value || !value->isBool())
        return std::nullopt;
    return value->toBool();
}

std::optional<qint64> DefaultsStore::integerIfInteger(const QString &key) const
{
    const auto value = object(key);
    return value ? integerOf(*value) : std::nullopt;
}

std::optional<double> DefaultsStore::numberIfNumber(const QString &key) const
{
    const auto value = object(key);
    // QJsonValue holds integers as doubles, so integral numbers pass as well as fractional ones.
    if (!value || !value->isDouble())
        return std::nullopt;
    return value->toDouble();
}

std::optional<QString> DefaultsStore::stringIfString(const QString &key) const
{
    const auto value = object(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

std::optional<QStringList> DefaultsStore::stringArray(const QString &key) const
{
    const auto value = object(key);
    if (!value || !value->isArray())
        return std::nullopt;
    QStringList result;
    // A single non-string element rejects the whole array; an empty array gives an empty list.
    for (const QJsonValue &element : value->toArray()) {
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

void DefaultsStore::mergeObject(const QString &key, const Merge &merge)
{
    // A merge that returns none removes the key. This default applies the merge once, to the value
    // this store holds now.
    if (const std::optional<QJsonValue> value = merge(object(key)))
        setObject(key, *value);
    else
        removeObject(key);
}

bool DefaultsStore::isValueKnown(const QString &) const
{
    // Stores that can fail to read their backing file override this; here every key counts as
    // known.
    return true;
}

void DefaultsStore::setStringArray(const QString &key, const QStringList &value)
{
    setObject(key, QJsonArray::fromStringList(value));
}

namespace {

// Where standard() keeps its values, decided before it is first made.
struct StandardPlacement
{
    std::mutex mutex;
    std::optional<QString> path; // none: the user's own file
    // Set once the store is built; every placement after that is refused.
    bool made = false;
};

StandardPlacement &standardPlacement()
{
    static StandardPlacement placement;
    return placement;
}

std::unique_ptr<DefaultsStore> makeStandard()
{
    StandardPlacement &placement = standardPlacement();
    const std::lock_guard lock(placement.mutex);
    // Set under the same lock placeStandardAt takes, so a placement racing with first use either
    // lands before it or is refused.
    placement.made = true;
    // No path means the user's standard file, an empty path means memory only, and any other path
    // means a file at that path.
    if (!placement.path)
        return std::make_unique<JsonFileDefaultsStore>(JsonFileDefaultsStore::standardPath());
    if (placement.path->isEmpty())
        return std::make_unique<InMemoryDefaultsStore>();
    return std::make_unique<JsonFileDefaultsStore>(*placement.path);
}

} // namespace

DefaultsStore &DefaultsStore::standard()
{
    // A function-local static, built once on the first call in a thread-safe way, so the placement
    // it read is fixed from then on.
    static const std::unique_ptr<DefaultsStore> store = makeStandard();
    return *store;
}

bool DefaultsStore::placeStandardAt(const QString &path)
{
    StandardPlacement &placement = standardPlacement();
    const std::lock_guard lock(placement.mutex);
    // Once standard() has built the store, the path already chosen stays and the new one is
    // dropped.
    if (placement.made)
        return false;
    placement.path = path;
    return true;
}

} // namespace tolvi
