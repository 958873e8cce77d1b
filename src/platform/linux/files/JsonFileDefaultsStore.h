#pragma once

#include "platform/DefaultsStore.h"

#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSet>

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
// A writer killed at any moment leaves neither a lock to take over (the kernel drops it) nor
// a file that stays: the next writer removes the temporary files of unfinished writes.
//
// A file that exists but cannot be read in full is never taken for an empty one:
// - what can be read is used: a damaged text pair by pair as far as it goes
//   (JsonObjectSalvage), a file over the size limit up to the limit;
// - keys that could not be recovered are unknown (isValueKnown), so that nobody acts on a
//   built-in value in their place, and readProblem() says what happened, naming the file;
// - before the first write replaces the file, it is kept as "<file>.unreadable", and the new
//   file holds every value that could be read plus the write: a write never drops keys.
// The kept copy is read again at every start for the keys the file lacks; while it could not
// be read in full, keys missing from both stay unknown. A key removed while it would come back
// from the kept copy, or while it cannot be known, is written as null, which reads as absent.
//
// Only the user's own regular file is read, never through a symbolic link; anything else (a
// link, a pipe, a device, another user's file) is not read, and is moved aside at the first
// write, never written through. A file or folder other users may access is made private
// (0600, 0700); a folder of another user is refused altogether.
class JsonFileDefaultsStore : public DefaultsStore
{
    Q_OBJECT
public:
    // The largest preferences file that is read whole; of a larger one only this much is read.
    // Far above what the program writes (its lists and themes are bounded when written).
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

    explicit JsonFileDefaultsStore(QString path, QObject *parent = nullptr);
    // Writes what is still pending.
    ~JsonFileDefaultsStore() override;

    std::optional<QJsonValue> object(const QString &key) const override;
    void setObject(const QString &key, const QJsonValue &value) override;
    void removeObject(const QString &key) override;
    void mergeObject(const QString &key, const Merge &merge) override;
    bool isValueKnown(const QString &key) const override;
    QString readProblem() const override;
    QString location() const override { return m_path; }

    QString path() const { return m_path; }
    // Where a file that could not be read is kept before it is first written over.
    QString keptCopyPath() const { return m_path + QStringLiteral(".unreadable"); }
    // The lock every writer of the file holds while it writes (see WriterLock).
    QString lockPath() const { return m_path + QStringLiteral(".lock"); }
    // How the name of every file a write makes before it is complete begins:
    // "<file>.tmp-<pid of the writer>-<six random characters>". A writer that holds the lock
    // removes such files: only a writer killed in the middle of its write leaves one.
    QString temporaryPrefix() const { return m_path + QStringLiteral(".tmp-"); }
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
    enum class State { absent, readable, damaged, refused };
    struct FileContent
    {
        State state = State::absent;
        QJsonObject values;     // what could be read; null: removed on purpose
        bool complete = true;   // every key's value is known
        QSet<QString> keptKeys; // the keys the kept copy holds
        QString problem;
        bool folderRefused = false;
    };
    struct Change
    {
        QString key;
        Merge merge;
        bool isMerge = false; // made again when it lands, also when it changed nothing here
    };

    FileContent readFile() const;
    void adopt(const FileContent &content, bool initial);
    void update(const QString &key, const Merge &merge, bool isMerge = false);
    void scheduleFlush();
    void watch();
    bool keepAside() const;
    bool writeAtomically(const QJsonObject &values) const;
    bool copyAside(const QString &kept) const;
    int createTemporary(QByteArray &name) const;
    // Syncs and closes the file and renames it to `destination`; removes it when that fails.
    bool finishTemporary(int fd, const QByteArray &name, const QString &destination) const;
    void removeLeftovers() const;
    static void apply(QJsonObject &values, const std::vector<Change> &changes, bool complete,
                      const QSet<QString> &keptKeys);
    static QJsonObject withoutNulls(const QJsonObject &values);

    const QString m_path;
    mutable QMutex m_mutex;
    QJsonObject m_fileValues; // the file as last read or written (with what was recovered)
    QJsonObject m_values;     // m_fileValues with the pending changes applied
    bool m_complete = true;   // m_fileValues knows every key of the user's
    QSet<QString> m_keptKeys;
    QString m_problem;
    std::vector<Change> m_pending; // in the order they were made
    bool m_flushScheduled = false;
    int m_retryDelayMs = 0;
    QFileSystemWatcher m_watcher;
    // The kept copy as last read, and what identified its file then (device, inode, size,
    // times): read on the GUI thread only.
    struct KeptCopy
    {
        QList<qint64> identity;
        QJsonObject values;
        bool complete = true;
    };
    mutable KeptCopy m_keptCopy;
};

} // namespace tolvi
