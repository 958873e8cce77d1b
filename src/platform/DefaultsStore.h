#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tolvi {

// The program's typed preferences: the values keep their JSON types (a bool stays a bool,
// an integer an integral number, a string array an array), so that strict reads such as
// "an integer, else the default" behave the same in the next process as in this one.
// Readers may call from any thread; writers are the GUI thread and the command-line tool.
class DefaultsStore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DefaultsStore() override = default;

    virtual std::optional<QJsonValue> object(const QString &key) const = 0;
    virtual void setObject(const QString &key, const QJsonValue &value) = 0;
    virtual void removeObject(const QString &key) = 0;

    // Writes what `merge` makes of the value stored under the key (none: absent), for values
    // that other processes may change too: a store over a shared file calls `merge` again
    // with the value in the file when the write lands, so that their change is kept (also
    // when `merge` changes nothing in this process). Merges given one after the other are
    // made in that order, each time.
    using Merge = std::function<std::optional<QJsonValue>(const std::optional<QJsonValue> &stored)>;
    virtual void mergeObject(const QString &key, const Merge &merge);

    // False while the user's preferences could not be read in full and this key was not
    // recovered from them: a built-in value for such a key is a guess, not the user's choice.
    // True for a key that is truly absent.
    virtual bool isValueKnown(const QString &key) const;
    // Why the user's preferences could not be read in full, as a sentence naming the file;
    // empty when they were read.
    virtual QString readProblem() const { return {}; }
    // Where the preferences live, for messages; empty for a store without a file.
    virtual QString location() const { return {}; }

    bool contains(const QString &key) const { return object(key).has_value(); }

    // The user-defaults Boolean reading: a bool as is, a number is true when non-zero,
    // a string is true for "yes" or "true" in any case or a non-zero integer; else false.
    bool boolValue(const QString &key) const;
    std::optional<bool> boolIfBool(const QString &key) const;
    std::optional<qint64> integerIfInteger(const QString &key) const;
    std::optional<double> numberIfNumber(const QString &key) const;
    std::optional<QString> stringIfString(const QString &key) const;
    // Only an array whose every element is a string.
    std::optional<QStringList> stringArray(const QString &key) const;

    void setBool(const QString &key, bool value) { setObject(key, QJsonValue(value)); }
    void setInteger(const QString &key, qint64 value) { setObject(key, QJsonValue(value)); }
    void setNumber(const QString &key, double value) { setObject(key, QJsonValue(value)); }
    void setString(const QString &key, const QString &value) { setObject(key, QJsonValue(value)); }
    void setStringArray(const QString &key, const QStringList &value);

    // The process-wide store over the user's defaults file, made on first use.
    static DefaultsStore &standard();
    // Makes the process-wide store keep its values in the file at `path` instead of the
    // user's (an empty path: in memory only), for a process that must leave the user's
    // preferences alone. Only before standard() is first called; false afterwards.
    static bool placeStandardAt(const QString &path);

    static bool booleanReading(const QJsonValue &value);
    static std::optional<qint64> integerOf(const QJsonValue &value);

signals:
    // One key was written or removed through this store.
    void valueChanged(const QString &key);
    // The backing file was changed by another process and read again (or could not be read:
    // readProblem() changed).
    void reloaded();
};

} // namespace tolvi
