#pragma once

#include "platform/DefaultsStore.h"

#include <QJsonObject>
#include <QMutex>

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
            ++m_writeCount;
        }
        emit valueChanged(key);
    }
    void removeObject(const QString &key) override
    {
        {
            QMutexLocker locker(&m_mutex);
            m_values.remove(key);
            ++m_writeCount;
        }
        emit valueChanged(key);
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
    int m_writeCount = 0;
};

} // namespace tolvi
