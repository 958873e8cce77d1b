#include "platform/linux/files/JsonFileDefaultsStore.h"

#include "platform/linux/files/JsonObjectSalvage.h"
#include "platform/linux/files/RegularFile.h"
#include "platform/linux/files/WriterLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>
#include <QTimer>
#include <QtDebug>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tolvi {

namespace {
// A writer that finds the file replaced between looking at it and opening it reads again
// this many times: an ordinary atomic replace by another writer is that, not a swap.
constexpr int readAttempts = 20;
// How long a write from the event loop waits for the lock before it tries again later.
constexpr int eventLoopLockWaitMs = 2000;
// Failed writes are tried again after this, twice as long each time up to the maximum.
constexpr int firstRetryDelayMs = 500;
constexpr int maximumRetryDelayMs = 60000;

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// One file read as the store reads its files.
struct Reading
{
    enum class Kind { absent, readable, damaged, refused } kind = Kind::absent;
    QJsonObject values;
    bool complete = true;
    QString reason; // completes "The preferences file <path> ..."
};

// Opens the file at the path for reading when it is the user's own regular file, never
// through a link and never waiting on a pipe; -1 otherwise, with `reading` saying why (and
// left as absent when nothing is there).
int openRegular(const QByteArray &name, Reading &reading, struct stat &status)
{
    auto refused = [&](const QString &reason) {
        reading.kind = Reading::Kind::refused;
        reading.complete = false;
        reading.reason = reason;
        return -1;
    };
    for (int attempt = 1;; ++attempt) {
        struct stat entry;
        if (::lstat(name.constData(), &entry) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return -1;
            return refused(QStringLiteral("cannot be looked at (%1)").arg(errorText()));
        }
        if (S_ISLNK(entry.st_mode))
            return refused(QStringLiteral("is a symbolic link, and Tolvi neither reads nor "
                                          "writes its preferences through a link"));
        if (!S_ISREG(entry.st_mode))
            return refused(QStringLiteral("is not a regular file"));
        if (entry.st_uid != ::geteuid())
            return refused(QStringLiteral("belongs to another user"));

        // O_NOFOLLOW and O_NONBLOCK: should a link or a pipe be swapped in after the look,
        // the open fails or does not wait; the check on the open file then refuses anything
        // else.
        const int fd =
            ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return refused(QStringLiteral("cannot be opened (%1)").arg(errorText()));
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
            ::close(fd);
            return refused(QStringLiteral("was replaced while it was read"));
        }
        if (status.st_ino == entry.st_ino && status.st_dev == entry.st_dev)
            return fd;
        // Another writer renamed a new file into place between the look and the open: its
        // ordinary atomic replace. What is open is the user's regular file, but not the one
        // looked at, so the path is looked at again.
        ::close(fd);
        if (attempt == readAttempts)
            return refused(QStringLiteral("was replaced while it was read"));
    }
}

Reading readOne(const QString &path, bool makePrivate)
{
    const QByteArray name = QFile::encodeName(path);
    Reading reading;
    struct stat status;
    const int fd = openRegular(name, reading, status);
    if (fd < 0)
        return reading;
    if (makePrivate && (status.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)
        qWarning("Defaults: could not make %s private: %s", name.constData(),
                 qPrintable(errorText()));

    // Read as it is, not into a buffer of the largest size allowed.
    QByteArray bytes;
    bytes.reserve(
        qsizetype(std::min<qint64>(status.st_size, JsonFileDefaultsStore::maximumFileSize)) + 1);
    char buffer[65536];
    bool failed = false;
    while (bytes.size() <= JsonFileDefaultsStore::maximumFileSize) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        bytes.append(buffer, qsizetype(count));
    }
    ::close(fd);

    reading.kind = Reading::Kind::damaged;
    reading.complete = false;
    if (failed && bytes.isEmpty()) {
        reading.kind = Reading::Kind::refused;
        reading.reason = QStringLiteral("cannot be read (%1)").arg(errorText());
        return reading;
    }
    if (failed) {
        reading.values = JsonObjectSalvage::salvage(bytes).values;
        reading.reason = QStringLiteral("could be read only in part (%1)").arg(errorText());
        return reading;
    }
    if (bytes.size() > JsonFileDefaultsStore::maximumFileSize) {
        bytes.truncate(JsonFileDefaultsStore::maximumFileSize);
        reading.values = JsonObjectSalvage::salvage(bytes).values;
        reading.reason = QStringLiteral("is larger than %1 MB; only its first %1 MB were read")
                             .arg(JsonFileDefaultsStore::maximumFileSize / (1024 * 1024));
        return reading;
    }
    if (bytes.trimmed().isEmpty()) {
        // The program never writes an empty file: this one was cut short.
        reading.reason = QStringLiteral("is empty");
        return reading;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        reading.kind = Reading::Kind::readable;
        reading.complete = true;
        reading.values = document.object();
        return reading;
    }
    const JsonObjectSalvage::Result salvaged = JsonObjectSalvage::salvage(bytes);
    reading.values = salvaged.values;
    reading.complete = salvaged.complete;
    if (error.error != QJsonParseError::NoError)
        reading.reason =
            QStringLiteral("is damaged (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
    else
        reading.reason = QStringLiteral("holds no JSON object");
    return reading;
}

// The folder of the preferences: refused when another user owns it or may replace it (the
// reason), made private when it is the user's own.
QString checkFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return {}; // made, private, at the first write
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("The preferences folder %1 is not a folder.").arg(folder);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("The preferences folder %1 belongs to another user; Tolvi keeps its "
                              "preferences only in a folder of your own.")
            .arg(folder);
    const QString parent = QFileInfo(QFileInfo(folder).canonicalFilePath()).absolutePath();
    struct stat above;
    if (::stat(QFile::encodeName(parent).constData(), &above) == 0) {
        const bool othersMayReplace =
            (above.st_mode & (S_IWGRP | S_IWOTH)) && !(above.st_mode & S_ISVTX);
        if ((above.st_uid != ::geteuid() && above.st_uid != 0) || othersMayReplace)
            return QStringLiteral("The preferences folder %1 is inside %2, which other users can "
                                  "change; Tolvi keeps its preferences only in a folder of your "
                                  "own.")
                .arg(folder, parent);
    }
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        qWarning("Defaults: could not make %s private: %s", name.constData(),
                 qPrintable(errorText()));
    return {};
}

} // namespace

JsonFileDefaultsStore::JsonFileDefaultsStore(QString path, QObject *parent)
    : DefaultsStore(parent), m_path(std::move(path))
{
    adopt(readFile(), true);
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
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tolvi/defaults.json");
}

JsonFileDefaultsStore::FileContent JsonFileDefaultsStore::readFile() const
{
    FileContent content;
    const QString folderProblem = checkFolder(QFileInfo(m_path).absolutePath());
    if (!folderProblem.isEmpty()) {
        content.state = State::refused;
        content.complete = false;
        content.problem = folderProblem;
        content.folderRefused = true;
        return content;
    }

    const Reading file = readOne(m_path, true);
    switch (file.kind) {
    case Reading::Kind::absent:
        // Nothing was ever stored (or the user removed the file to start afresh): every key
        // is truly absent, and a copy kept aside earlier is not brought back.
        return content;
    case Reading::Kind::readable:
        content.state = State::readable;
        break;
    case Reading::Kind::damaged:
        content.state = State::damaged;
        break;
    case Reading::Kind::refused:
        content.state = State::refused;
        break;
    }
    content.values = file.values;
    content.complete = file.complete;
    if (file.kind != Reading::Kind::readable) {
        content.problem = QStringLiteral("The preferences file %1 %2.").arg(m_path, file.reason);
        qWarning("Defaults: %s", qPrintable(content.problem));
    }

    // What an earlier damaged file held fills in what the file lacks. It seldom changes and
    // may be large: read again only when it did.
    struct stat entry;
    if (::lstat(QFile::encodeName(keptCopyPath()).constData(), &entry) == 0) {
        const QList<qint64> identity{qint64(entry.st_dev),          qint64(entry.st_ino),
                                     qint64(entry.st_size),         qint64(entry.st_mtim.tv_sec),
                                     qint64(entry.st_mtim.tv_nsec), qint64(entry.st_ctim.tv_sec),
                                     qint64(entry.st_ctim.tv_nsec)};
        if (identity != m_keptCopy.identity) {
            const Reading kept = readOne(keptCopyPath(), false);
            m_keptCopy = {identity, kept.values, kept.complete};
        }
        for (auto it = m_keptCopy.values.constBegin(); it != m_keptCopy.values.constEnd(); ++it) {
            content.keptKeys.insert(it.key());
            if (!content.values.contains(it.key()))
                content.values.insert(it.key(), it.value());
        }
        if (!m_keptCopy.complete)
            content.complete = false;
    }
    return content;
}

void JsonFileDefaultsStore::adopt(const FileContent &content, bool initial)
{
    QJsonObject fileValues;
    if (!initial && (content.state == State::damaged || content.state == State::refused)) {
        // Damaged while the program runs (a hand edit): what was read before stays, and
        // what can be read now is taken over it.
        fileValues = m_fileValues;
        for (auto it = content.values.constBegin(); it != content.values.constEnd(); ++it)
            fileValues.insert(it.key(), it.value());
    } else {
        fileValues = content.values;
        m_complete = content.complete;
    }
    m_fileValues = fileValues;
    m_keptKeys = content.keptKeys;
    m_problem = content.problem;
    m_values = m_fileValues;
    apply(m_values, m_pending, m_complete, m_keptKeys);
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

void JsonFileDefaultsStore::apply(QJsonObject &values, const std::vector<Change> &changes,
                                  bool complete, const QSet<QString> &keptKeys)
{
    for (const Change &change : changes) {
        const auto it = values.constFind(change.key);
        const std::optional<QJsonValue> current = it == values.constEnd() || it.value().isNull()
                                                      ? std::nullopt
                                                      : std::optional(it.value());
        if (const std::optional<QJsonValue> value = change.merge(current))
            values.insert(change.key, *value);
        else if (change.isMerge && !current)
            continue; // a merge that finds nothing and makes nothing leaves the key be
        else if (!complete || keptKeys.contains(change.key))
            values.insert(change.key, QJsonValue::Null); // removed, and known to be
        else
            values.remove(change.key);
    }
}

QJsonObject JsonFileDefaultsStore::withoutNulls(const QJsonObject &values)
{
    QJsonObject result;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!it.value().isNull())
            result.insert(it.key(), it.value());
    }
    return result;
}

void JsonFileDefaultsStore::reload()
{
    const FileContent content = readFile();
    bool changed = false;
    {
        QMutexLocker locker(&m_mutex);
        const QJsonObject before = m_values;
        const QString problemBefore = m_problem;
        adopt(content, false);
        changed = m_values != before || m_problem != problemBefore;
    }
    watch();
    if (changed)
        emit reloaded();
}

QJsonObject JsonFileDefaultsStore::snapshot() const
{
    QMutexLocker locker(&m_mutex);
    return withoutNulls(m_values);
}

std::optional<QJsonValue> JsonFileDefaultsStore::object(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it.value().isNull())
        return std::nullopt;
    return it.value();
}

bool JsonFileDefaultsStore::isValueKnown(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return m_complete || m_values.contains(key);
}

QString JsonFileDefaultsStore::readProblem() const
{
    QMutexLocker locker(&m_mutex);
    return m_problem;
}

void JsonFileDefaultsStore::setObject(const QString &key, const QJsonValue &value)
{
    update(key, [value](const std::optional<QJsonValue> &) { return std::optional(value); });
}

void JsonFileDefaultsStore::removeObject(const QString &key)
{
    update(key, [](const std::optional<QJsonValue> &) { return std::optional<QJsonValue>(); });
}

void JsonFileDefaultsStore::mergeObject(const QString &key, const Merge &merge)
{
    update(key, merge, true);
}

bool JsonFileDefaultsStore::hasPendingWrites() const
{
    QMutexLocker locker(&m_mutex);
    return !m_pending.empty();
}

void JsonFileDefaultsStore::update(const QString &key, const Merge &merge, bool isMerge)
{
    bool changed = false;
    {
        QMutexLocker locker(&m_mutex);
        const auto it = m_values.constFind(key);
        const bool listed = it != m_values.constEnd();
        const std::optional<QJsonValue> current =
            listed && !it.value().isNull() ? std::optional(it.value()) : std::nullopt;
        const std::optional<QJsonValue> next = merge(current);
        // Nothing changes, so nothing is written; but removing a key that cannot be known
        // makes it known to be absent. A merge is made again when the write lands, against
        // the file as it is then, where it may change what it does not change here.
        changed =
            !(next ? current && *current == *next : !current && (isMerge || m_complete || listed));
        if (!changed && !isMerge)
            return;
        const Change change{key, merge, isMerge};
        apply(m_values, {change}, m_complete, m_keptKeys);
        m_pending.push_back(change);
    }
    scheduleFlush();
    if (changed)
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
            if (flush(eventLoopLockWaitMs)) {
                m_retryDelayMs = 0;
                return;
            }
            m_retryDelayMs = m_retryDelayMs == 0
                                 ? firstRetryDelayMs
                                 : std::min(m_retryDelayMs * 2, maximumRetryDelayMs);
            m_flushScheduled = true;
            QTimer::singleShot(m_retryDelayMs, this, [this] {
                m_flushScheduled = false;
                scheduleFlush();
            });
        },
        Qt::QueuedConnection);
}

bool JsonFileDefaultsStore::keepAside() const
{
    const QString kept = keptCopyPath();
    const QByteArray keptName = QFile::encodeName(kept);
    const QByteArray name = QFile::encodeName(m_path);
    struct stat entry;
    struct stat current;
    if (::lstat(keptName.constData(), &entry) == 0 && ::lstat(name.constData(), &current) == 0 &&
        S_ISREG(entry.st_mode) && entry.st_dev == current.st_dev && entry.st_ino == current.st_ino)
        return true; // kept already, by a writer killed before it could write
    if (::lstat(keptName.constData(), &entry) == 0) {
        // An earlier kept copy: its keys are in the file written now; it keeps its content
        // under a numbered name.
        QString older;
        for (int n = 1;; ++n) {
            older = kept + QStringLiteral(".%1").arg(n);
            struct stat taken;
            if (::lstat(QFile::encodeName(older).constData(), &taken) != 0)
                break;
        }
        if (::rename(keptName.constData(), QFile::encodeName(older).constData()) != 0) {
            qWarning("Defaults: could not move %s aside: %s", keptName.constData(),
                     qPrintable(errorText()));
            return false;
        }
    }
    if (::lstat(name.constData(), &entry) != 0)
        return true;
    if (S_ISLNK(entry.st_mode)) {
        // The link itself is kept (pointing where it did); what it points to is not touched.
        QByteArray target(PATH_MAX + 1, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), target.size() - 1);
        if (length < 0 || ::symlink(target.left(length).constData(), keptName.constData()) != 0) {
            qWarning("Defaults: could not keep the link %s: %s", name.constData(),
                     qPrintable(errorText()));
            return false;
        }
        return true;
    }
    if (!S_ISREG(entry.st_mode))
        return true; // a pipe or a device: nothing of the user's to keep
    // The same file under the second name, without reading it; a copy where that fails.
    if (::link(name.constData(), keptName.constData()) == 0 || copyAside(kept))
        return true;
    qWarning("Defaults: could not keep a copy of %s; not writing over it", name.constData());
    return false;
}

int JsonFileDefaultsStore::createTemporary(QByteArray &name) const
{
    name = QFile::encodeName(temporaryPrefix()) + QByteArray::number(::getpid()) + "-XXXXXX";
    // Made with mode 0600, beside the file.
    return ::mkostemp(name.data(), O_CLOEXEC);
}

bool JsonFileDefaultsStore::finishTemporary(int fd, const QByteArray &name,
                                            const QString &destination) const
{
    bool written = ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    // Renamed over the path, which replaces a link there instead of writing where it points.
    if (!written || ::rename(name.constData(), QFile::encodeName(destination).constData()) != 0) {
        qWarning("Defaults: could not write %s: %s", qPrintable(destination),
                 qPrintable(errorText()));
        ::unlink(name.constData());
        return false;
    }
    return true;
}

namespace {

bool writeAll(int fd, const char *bytes, qsizetype size)
{
    for (qsizetype done = 0; done < size;) {
        const ssize_t count = ::write(fd, bytes + done, size_t(size - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

} // namespace

bool JsonFileDefaultsStore::copyAside(const QString &kept) const
{
    const RegularFile::Descriptor source = RegularFile::open(m_path);
    if (!source.isValid())
        return false;
    QByteArray temporary;
    const int fd = createTemporary(temporary);
    if (fd < 0)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(source.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0)
            break;
        if (count < 0 || !writeAll(fd, buffer, count)) {
            ::close(fd);
            ::unlink(temporary.constData());
            return false;
        }
    }
    return finishTemporary(fd, temporary, kept);
}

bool JsonFileDefaultsStore::writeAtomically(const QJsonObject &values) const
{
    const QByteArray bytes = QJsonDocument(values).toJson(QJsonDocument::Indented);
    QByteArray temporary;
    const int fd = createTemporary(temporary);
    if (fd < 0) {
        qWarning("Defaults: could not write %s: %s", qPrintable(m_path), qPrintable(errorText()));
        return false;
    }
    if (!writeAll(fd, bytes.constData(), bytes.size())) {
        qWarning("Defaults: could not write %s: %s", qPrintable(m_path), qPrintable(errorText()));
        ::close(fd);
        ::unlink(temporary.constData());
        return false;
    }
    return finishTemporary(fd, temporary, m_path);
}

void JsonFileDefaultsStore::removeLeftovers() const
{
    const QFileInfo file(m_path);
    const QString temporary = QFileInfo(temporaryPrefix()).fileName();
    // The chain of removal locks the earlier lock files left when their writer was killed
    // while taking over a stale lock.
    const QString removalLocks = QFileInfo(lockPath()).fileName() + QStringLiteral(".rmlock");
    const QDir folder = file.absoluteDir();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString &entry :
         folder.entryList({temporary + u'*', removalLocks + u'*'},
                          QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray name = QFile::encodeName(folder.filePath(entry));
        struct stat status;
        // Only files of the user's own, never what a link points to.
        if (::lstat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        // Under the lock no other writer is at work: every one of these is what a writer
        // killed in the middle of its write left.
        if (::unlink(name.constData()) == 0)
            qInfo("Defaults: removed %s, left %lld s ago by a write that did not finish",
                  name.constData(), static_cast<long long>(now - status.st_mtim.tv_sec));
    }
}

bool JsonFileDefaultsStore::flush(int lockTimeoutMs)
{
    std::vector<Change> changes;
    QJsonObject known;
    bool knownComplete = true;
    {
        QMutexLocker locker(&m_mutex);
        if (m_pending.empty())
            return true;
        changes = m_pending;
        known = m_fileValues;
        knownComplete = m_complete;
    }

    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    WriterLock lock = WriterLock::acquire(lockPath(), lockTimeoutMs);
    if (!lock.isHeld()) {
        // Writing without the lock could drop another writer's keys: wait for a later try.
        qWarning("Defaults: could not lock %s; the change is kept and written later",
                 qPrintable(m_path));
        return false;
    }

    removeLeftovers();

    // The changes are merged into the file as it is now, not as it was when last read.
    const FileContent onDisk = readFile();
    if (onDisk.folderRefused)
        return false;
    const bool replacing = onDisk.state == State::damaged || onDisk.state == State::refused;
    QJsonObject merged = onDisk.values;
    bool complete = onDisk.complete;
    if (replacing) {
        // Whatever this process read before stays, with what can be read now over it.
        merged = known;
        for (auto it = onDisk.values.constBegin(); it != onDisk.values.constEnd(); ++it)
            merged.insert(it.key(), it.value());
        complete = knownComplete;
    }
    QSet<QString> keptKeys = onDisk.keptKeys;
    if (replacing) {
        for (auto it = onDisk.values.constBegin(); it != onDisk.values.constEnd(); ++it)
            keptKeys.insert(it.key());
    }
    apply(merged, changes, complete, keptKeys);
    if (complete) {
        // A removal needs no mark where nothing could bring the key back.
        for (auto it = merged.begin(); it != merged.end();) {
            if (it.value().isNull() && !keptKeys.contains(it.key()))
                it = merged.erase(it);
            else
                ++it;
        }
    }

    if (replacing || merged != onDisk.values) {
        if (replacing && !keepAside())
            return false;
        if (!writeAtomically(merged))
            return false;
    }
    lock.release();

    bool outsideChange = false;
    {
        QMutexLocker locker(&m_mutex);
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(changes.size()));
        m_fileValues = merged;
        m_complete = complete;
        m_keptKeys = keptKeys;
        if (replacing)
            m_problem.clear(); // the file is whole again; what it was is kept aside
        QJsonObject values = merged;
        apply(values, m_pending, m_complete, m_keptKeys);
        outsideChange = values != m_values; // the fresh read brought another writer's keys
        m_values = values;
    }
    watch();
    if (outsideChange)
        emit reloaded();
    return true;
}

} // namespace tolvi
