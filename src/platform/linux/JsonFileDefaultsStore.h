#pragma once

#include "platform/DefaultsStore.h"

#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QMutex>

namespace tolvi {

// Defaults kept in one JSON object file. Every write is a read-modify-write of the file
// under a lock file and lands through an atomic rename, so the program and the
// command-line tool can both write without tearing the file or losing each other's keys.
// A file that does not parse reads as empty; it is copied aside to "<file>.unreadable"
// before this store first writes over it.
class JsonFileDefaultsStore : public DefaultsStore
{
    Q_OBJECT
public:
    explicit JsonFileDefaultsStore(QString path, QObject *parent = nullptr);

    std::optional<QJsonValue> object(const QString &key) const override;
    void setObject(const QString &key, const QJsonValue &value) override;
    void removeObject(const QString &key) override;

    QString path() const { return m_path; }
    // The whole content, for the command-line tool's listing.
    QJsonObject snapshot() const;
    // Reads the file again (also done on its own when the file changes on disk).
    void reload();

    // $XDG_CONFIG_HOME/Tolvi/defaults.json
    static QString standardPath();

private:
    struct FileContent
    {
        QJsonObject values;
        bool unreadable = false;
    };
    FileContent readFile() const;
    void update(const QString &key, const std::optional<QJsonValue> &value);
    void watch();

    const QString m_path;
    mutable QMutex m_mutex;
    QJsonObject m_values;
    QFileSystemWatcher m_watcher;
};

} // namespace tolvi
