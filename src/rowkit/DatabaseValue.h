#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace tolvi {

// Bytes that bind as a BLOB (a QByteArray on its own binds as UTF-8 TEXT).
struct Blob
{
    QByteArray bytes;
};

// One SQL argument or column value: NULL, INTEGER, REAL, TEXT (UTF-8) or BLOB.
// Converts implicitly from the C++ values that have an obvious column form, so that
// argument lists read like the statement: `{flag, QString(...), id}`. Booleans bind as
// 0 or 1; an absent optional binds as NULL.
class DatabaseValue
{
public:
    using Storage = std::variant<std::monostate, std::int64_t, double, QByteArray, Blob>;

    DatabaseValue() = default;
    DatabaseValue(std::nullptr_t) {}
    DatabaseValue(std::nullopt_t) {}
    DatabaseValue(bool value) : m_storage(std::int64_t(value ? 1 : 0)) {}
    DatabaseValue(int value) : m_storage(std::int64_t(value)) {}
    DatabaseValue(long value) : m_storage(std::int64_t(value)) {}
    DatabaseValue(long long value) : m_storage(std::int64_t(value)) {}
    DatabaseValue(double value) : m_storage(value) {}
    DatabaseValue(const QString &text)
    {
        // A null QString is NULL; an empty one is the empty text.
        if (!text.isNull())
            m_storage = text.toUtf8();
    }
    DatabaseValue(const char *utf8) : m_storage(QByteArray(utf8)) {}
    DatabaseValue(const std::string &utf8)
        : m_storage(QByteArray(utf8.data(), qsizetype(utf8.size())))
    {
    }
    DatabaseValue(Blob blob) : m_storage(std::move(blob)) {}
    // Text in UTF-8 already: bound as it is, shared rather than copied.
    static DatabaseValue utf8Text(QByteArray utf8)
    {
        DatabaseValue value;
        value.m_storage = std::move(utf8);
        return value;
    }
    template <typename T> DatabaseValue(const std::optional<T> &value)
    {
        if (value)
            *this = DatabaseValue(*value);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_storage); }
    const Storage &storage() const { return m_storage; }

private:
    Storage m_storage;
};

using StatementArguments = std::vector<DatabaseValue>;

} // namespace tolvi
