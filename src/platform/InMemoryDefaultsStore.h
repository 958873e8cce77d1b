#pragma once

#include "platform/DefaultsStore.h"

#include <QJsonObject>
#include <QMutex>
#include <QSet>

namespace tolvi {

// Defaults that live only in memory: for tests and for components run without a user.
class InMemoryDefaultsStore : public DefaultsStore
{
    Q_OBJECT
public:
    using DefaultsStore::DefaultsStore;

    std::optional<QJsonValue> object(const QString &key) const override
    {
        QMutexLocker locker(&m_mutex);
        const auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            return std::nullopt;
        return it.value();
    }
    void setObject(const QString &key, const QJsonValue &value) override
    {
        {
            QMutexLocker locker(&m_mutex);
            m_values.insert(key, value);
            m_unknown.remove(key);
            ++m_writeCount;
        }
        emit valueChanged(key);
    }
    void removeObject(const QString &key) override
    {
        {
            QMutexLocker locker(&m_mutex);
            m_values.remove(key);
            m_unknown.remove(key);
            ++m_writeCount;
        }
        emit valueChanged(key);
    }
    bool isValueKnown(const QString &key) const override
    {
        QMutexLocker locker(&m_mutex);
        return !m_unknown.contains(key);
    }
    QString readProblem() const override
    {
        QMutexLocker locker(&m_mutex);
        return m_readProblem;
    }
    QString location() const override { return QStringLiteral("/prefs/defaults.json"); }
    // As a file that could not be read in full: these keys were lost (until written), and
    // the problem is what the store reports. Announced as a reload.
    void simulateUnreadable(const QSet<QString> &unknownKeys, const QString &problem)
    {
        {
            QMutexLocker locker(&m_mutex);
            m_unknown = unknownKeys;
            m_readProblem = problem;
        }
        emit reloaded();
    }
    // Replaces a value as another process would: announced as a reload, not as a write.
    void simulateOutsideWrite(const QString &key, const std::optional<QJsonValue> &value)
    {
        {
            QMutexLocker locker(&m_mutex);
            if (value)
                m_values.insert(key, *value);
            else
                m_values.remove(key);
        }
        emit reloaded();
    }
    // How many writes and removals reached the store; tests use it to see that a setter wrote.
    int writeCount() const
    {
        QMutexLocker locker(&m_mutex);
        return m_writeCount;
    }

private:
    mutable QMutex m_mutex;
    QJsonObject m_values;
    QSet<QString> m_unknown;
    QString m_readProblem;
    int m_writeCount = 0;
};

} // namespace tolvi
