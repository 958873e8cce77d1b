#include "platform/linux/JsonFileDefaultsStore.h"

#include "platform/linux/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtDebug>

#include <sys/stat.h>

#include <algorithm>

namespace tolvi {

namespace {
// A lock older than this whose holder cannot be asked is taken over: a writer holds it for
// milliseconds, so only a crashed or frozen one keeps it this long.
constexpr int staleLockMs = 10000;
// How long a write from the event loop waits for the lock before it tries again later.
constexpr int eventLoopLockWaitMs = 2000;
constexpr int retryDelayMs = 500;
} // namespace

JsonFileDefaultsStore::JsonFileDefaultsStore(QString path, QObject *parent)
    : DefaultsStore(parent)
    , m_path(std::move(path))
{
    m_values = readFile().values;
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { reload(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { reload(); });
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
    watch();
}

JsonFileDefaultsStore::~JsonFileDefaultsStore()
{
    flush();
}

QString JsonFileDefaultsStore::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tolvi/defaults.json");
}

JsonFileDefaultsStore::FileContent JsonFileDefaultsStore::readFile() const
{
    if (!QFileInfo::exists(m_path))
        return {};
    // A pipe in place of the file would block this read for ever, and a huge file would hold
    // up every start: only a regular file of sane size is read.
    const RegularFile::Descriptor descriptor = RegularFile::open(m_path);
    if (!descriptor.isValid()) {
        qWarning("Defaults: %s is not a readable regular file; using the built-in values",
                 qPrintable(m_path));
        return {{}, true};
    }
    struct stat status;
    if (::fstat(descriptor.get(), &status) != 0 || status.st_size > maximumFileSize) {
        qWarning("Defaults: %s is larger than %lld bytes; using the built-in values",
                 qPrintable(m_path), static_cast<long long>(maximumFileSize));
        return {{}, true};
    }
    QFile file;
    if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        qWarning("Defaults: cannot read %s: %s", qPrintable(m_path),
                 qPrintable(file.errorString()));
        return {{}, true};
    }
    // Read as it is, not into a buffer of the largest size allowed (which would stay
    // reserved for as long as the bytes are kept).
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size) + 1);
    while (bytes.size() <= maximumFileSize) {
        const QByteArray chunk =
            file.read(std::min<qint64>(64 * 1024, maximumFileSize + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > maximumFileSize) // grew while being read
        return {{}, true};
    if (bytes.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("Defaults: %s is not a JSON object (%s); using the built-in values",
                 qPrintable(m_path), qPrintable(error.errorString()));
        return {{}, true};
    }
    return {document.object(), false};
}

void JsonFileDefaultsStore::watch()
{
    const QString directory = QFileInfo(m_path).absolutePath();
    if (QFileInfo::exists(directory) && !m_watcher.directories().contains(directory))
        m_watcher.addPath(directory);
    // An atomic rename replaces the inode, so the file has to be watched again each time.
    if (QFileInfo::exists(m_path)) {
        m_watcher.removePath(m_path);
        m_watcher.addPath(m_path);
    }
}

void JsonFileDefaultsStore::apply(QJsonObject &values, const std::vector<Change> &changes)
{
    for (const auto &[key, value] : changes) {
        if (value)
            values.insert(key, *value);
        else
            values.remove(key);
    }
}

void JsonFileDefaultsStore::reload()
{
    const FileContent content = readFile();
    bool changed = false;
    {
        QMutexLocker locker(&m_mutex);
        if (!content.unreadable) {
            QJsonObject values = content.values;
            apply(values, m_pending); // what this process wrote and the file lacks yet
            if (values != m_values) {
                m_values = values;
                changed = true;
            }
        }
    }
    watch();
    if (changed)
        emit reloaded();
}

QJsonObject JsonFileDefaultsStore::snapshot() const
{
    QMutexLocker locker(&m_mutex);
    return m_values;
}

std::optional<QJsonValue> JsonFileDefaultsStore::object(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return it.value();
}

void JsonFileDefaultsStore::setObject(const QString &key, const QJsonValue &value)
{
    update(key, value);
}

void JsonFileDefaultsStore::removeObject(const QString &key)
{
    update(key, std::nullopt);
}

bool JsonFileDefaultsStore::hasPendingWrites() const
{
    QMutexLocker locker(&m_mutex);
    return !m_pending.empty();
}

void JsonFileDefaultsStore::update(const QString &key, const std::optional<QJsonValue> &value)
{
    {
        QMutexLocker locker(&m_mutex);
        const auto current = m_values.constFind(key);
        const bool present = current != m_values.constEnd();
        if (value ? (present && current.value() == *value) : !present)
            return; // nothing changes, so nothing is written
        if (value)
            m_values.insert(key, *value);
        else
            m_values.remove(key);
        m_pending.emplace_back(key, value);
    }
    scheduleFlush();
    emit valueChanged(key);
}

void JsonFileDefaultsStore::scheduleFlush()
{
    // Every write of this turn of the event loop goes to the file in one go at its end.
    // Without an event loop (the command-line tool) the owner flushes, or the destructor does.
    if (m_flushScheduled || !QCoreApplication::instance())
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_flushScheduled = false;
            if (!flush(eventLoopLockWaitMs)) {
                m_flushScheduled = true;
                QTimer::singleShot(retryDelayMs, this, [this] {
                    m_flushScheduled = false;
                    scheduleFlush();
                });
            }
        },
        Qt::QueuedConnection);
}

bool JsonFileDefaultsStore::flush(int lockTimeoutMs)
{
    std::vector<Change> changes;
    {
        QMutexLocker locker(&m_mutex);
        if (m_pending.empty())
            return true;
        changes = m_pending;
    }

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(staleLockMs);
    if (!lock.tryLock(lockTimeoutMs)) {
        // Writing without the lock could drop another writer's keys: wait for a later try.
        qWarning("Defaults: could not lock %s; the change is kept and written later",
                 qPrintable(m_path));
        return false;
    }

    // The changes are merged into the file as it is now, not as it was when last read.
    FileContent onDisk = readFile();
    if (onDisk.unreadable && RegularFile::isRegularFile(m_path)) {
        // Keep what the user had before the first write replaces it.
        QString backup = m_path + QStringLiteral(".unreadable");
        for (int n = 1; QFileInfo::exists(backup); ++n)
            backup = m_path + QStringLiteral(".unreadable.%1").arg(n);
        if (!QFile::copy(m_path, backup)) {
            qWarning("Defaults: could not keep a copy of %s; not writing over it",
                     qPrintable(m_path));
            return false;
        }
    }
    QJsonObject merged = onDisk.values;
    apply(merged, changes);

    if (merged != onDisk.values || onDisk.unreadable) {
        QSaveFile file(m_path);
        bool written = file.open(QIODevice::WriteOnly);
        if (written) {
            file.write(QJsonDocument(merged).toJson(QJsonDocument::Indented));
            written = file.commit();
        }
        if (!written) {
            qWarning("Defaults: could not write %s: %s", qPrintable(m_path),
                     qPrintable(file.errorString()));
            return false;
        }
    }
    lock.unlock();

    bool outsideChange = false;
    {
        QMutexLocker locker(&m_mutex);
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(changes.size()));
        QJsonObject values = merged;
        apply(values, m_pending);
        outsideChange = values != m_values; // the fresh read brought another writer's keys
        m_values = values;
    }
    watch();
    if (outsideChange)
        emit reloaded();
    return true;
}

} // namespace tolvi
