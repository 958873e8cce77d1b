#pragma once

#include "platform/DefaultsStore.h"

#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QMutex>

#include <optional>
#include <utility>
#include <vector>

namespace tolvi {

// Defaults kept in one JSON object file, shared by the program and the command-line tool.
//
// A write is visible to every reader in the process at once. The file itself is written once
// per turn of the event loop (or by flush()): under the lock file, the writes of the turn are
// merged into a fresh read of the file and land through an atomic rename, so concurrent
// writers never tear the file or lose each other's keys. Without the lock nothing is written:
// the writes stay pending and are tried again. Writes that change nothing write nothing.
//
// Only a regular file of sane size is read; anything else (a pipe, a device, a huge file)
// and a file that does not parse read as empty, and such a file is copied aside to
// "<file>.unreadable" before this store first writes over it.
class JsonFileDefaultsStore : public DefaultsStore
{
    Q_OBJECT
public:
    // The largest preferences file that is read.
    static constexpr qint64 maximumFileSize = 4 * 1024 * 1024;

    explicit JsonFileDefaultsStore(QString path, QObject *parent = nullptr);
    // Writes what is still pending.
    ~JsonFileDefaultsStore() override;

    std::optional<QJsonValue> object(const QString &key) const override;
    void setObject(const QString &key, const QJsonValue &value) override;
    void removeObject(const QString &key) override;

    QString path() const { return m_path; }
    // The whole content, for the command-line tool's listing.
    QJsonObject snapshot() const;
    // Reads the file again (also done on its own when the file changes on disk); writes not
    // yet in the file stay in effect.
    void reload();
    // Writes the pending changes now, waiting for the lock as long as `lockTimeoutMs`. False
    // when they could not be written; they then stay pending.
    bool flush(int lockTimeoutMs = 30000);
    bool hasPendingWrites() const;

    // $XDG_CONFIG_HOME/Tolvi/defaults.json
    static QString standardPath();

private:
    struct FileContent
    {
        QJsonObject values;
        bool unreadable = false;
    };
    using Change = std::pair<QString, std::optional<QJsonValue>>;

    FileContent readFile() const;
    void update(const QString &key, const std::optional<QJsonValue> &value);
    void scheduleFlush();
    void watch();
    static void apply(QJsonObject &values, const std::vector<Change> &changes);

    const QString m_path;
    mutable QMutex m_mutex;
    QJsonObject m_values;          // the file as last read, with the pending changes applied
    std::vector<Change> m_pending; // in the order they were made
    bool m_flushScheduled = false;
    QFileSystemWatcher m_watcher;
};

} // namespace tolvi
