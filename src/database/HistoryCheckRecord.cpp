#include "database/HistoryCheckRecord.h"

#include "platform/Clock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvi {
namespace {

const QString runningKey = QStringLiteral("running");
const QString pendingKey = QStringLiteral("pendingReason");
const QString soundCheckKey = QStringLiteral("lastSoundCheck");
const QString fileKey = QStringLiteral("file");

} // namespace

const char *HistoryCheckRecord::describe(Reason reason)
{
    switch (reason) {
    case Reason::none:
        return "no reason";
    case Reason::noRecord:
        return "no record of an earlier check";
    case Reason::uncleanExit:
        return "the last run did not end cleanly";
    case Reason::changedOutside:
        return "the file changed outside the program";
    case Reason::damageReported:
        return "SQLite reported damage";
    case Reason::checkDue:
        return "a day has passed since the last check";
    }
    return "";
}

std::optional<HistoryCheckRecord::FileState> HistoryCheckRecord::stateOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileState{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino),
                     std::int64_t(info.st_size),
                     std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

HistoryCheckRecord::HistoryCheckRecord(const QString &databasePath, const Clock &clock)
    : m_databasePath(databasePath)
    , m_recordPath(databasePath.isEmpty() ? QString() : databasePath + QStringLiteral(".last-run"))
    , m_clock(clock)
{
    const std::optional<FileState> file = stateOf(databasePath);
    QFile stored(m_recordPath);
    const QJsonObject record = stored.open(QIODevice::ReadOnly)
                                   ? QJsonDocument::fromJson(stored.read(64 * 1024)).object()
                                   : QJsonObject();
    const QDateTime checked =
        QDateTime::fromString(record.value(soundCheckKey).toString(), Qt::ISODateWithMs);
    if (checked.isValid())
        m_lastSoundCheck = checked;

    const QJsonObject left = record.value(fileKey).toObject();
    const FileState leftState{left.value(QStringLiteral("device")).toString().toULongLong(),
                              left.value(QStringLiteral("inode")).toString().toULongLong(),
                              left.value(QStringLiteral("size")).toString().toLongLong(),
                              left.value(QStringLiteral("modifiedNs")).toString().toLongLong()};
    // A clean exit closes the history's last connection, which empties the write-ahead log
    // into the file and removes it: a log with pages in it was left by a run that did not
    // get that far, or by another program.
    const bool logLeft = QFile(databasePath + QStringLiteral("-wal")).size() > 0;

    if (!file) {
        // A history made now has nothing in it to look through.
        m_reason = Reason::none;
        m_lastSoundCheck = m_clock.now();
    } else if (record.isEmpty()) {
        m_reason = Reason::noRecord;
    } else if (record.value(runningKey).toBool(true)) {
        m_reason = Reason::uncleanExit;
    } else if (const int pending = record.value(pendingKey).toInt();
               pending > int(Reason::none) && pending <= int(Reason::checkDue)) {
        m_reason = Reason(pending);
    } else if (!(leftState == *file) || logLeft) {
        m_reason = Reason::changedOutside;
    } else if (untilDue() == std::chrono::milliseconds::zero()) {
        m_reason = Reason::checkDue;
    }
}

HistoryCheckRecord::~HistoryCheckRecord()
{
    if (m_opened)
        write(false);
}

void HistoryCheckRecord::historyOpened()
{
    m_opened = true;
    write(true);
}

std::chrono::milliseconds HistoryCheckRecord::untilDue() const
{
    if (m_reason != Reason::none || !m_lastSoundCheck)
        return std::chrono::milliseconds::zero();
    const qint64 since = m_lastSoundCheck->msecsTo(m_clock.now());
    const qint64 interval = std::chrono::milliseconds(checkInterval).count();
    // A clock set back by more than the interval cannot say when the check was.
    if (since < -interval || since >= interval)
        return std::chrono::milliseconds::zero();
    return std::chrono::milliseconds(interval - std::max<qint64>(since, 0));
}

void HistoryCheckRecord::noteDamage()
{
    m_reason = Reason::damageReported;
}

void HistoryCheckRecord::noteSoundCheck()
{
    m_reason = Reason::none;
    m_lastSoundCheck = m_clock.now();
}

void HistoryCheckRecord::write(bool running) const
{
    if (m_recordPath.isEmpty())
        return;
    QJsonObject record;
    record.insert(runningKey, running);
    // A reason the check has not answered yet (it was stopped by the exit, or the damage
    // came after it) holds for the next start.
    if (m_reason != Reason::none)
        record.insert(pendingKey, int(m_reason));
    if (m_lastSoundCheck)
        record.insert(soundCheckKey, m_lastSoundCheck->toUTC().toString(Qt::ISODateWithMs));
    if (!running) {
        if (const std::optional<FileState> file = stateOf(m_databasePath)) {
            record.insert(fileKey,
                          QJsonObject{
                              {QStringLiteral("device"), QString::number(file->device)},
                              {QStringLiteral("inode"), QString::number(file->inode)},
                              {QStringLiteral("size"), QString::number(file->size)},
                              {QStringLiteral("modifiedNs"), QString::number(file->modifiedNs)},
                          });
        }
    }
    // Written beside and renamed over the record, so that it is read whole or not at all.
    const QByteArray text = QJsonDocument(record).toJson(QJsonDocument::Compact);
    const QByteArray target = QFile::encodeName(m_recordPath);
    const QByteArray temporary = target + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // a record that cannot be written leaves the next start to check
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (!written || ::rename(temporary.constData(), target.constData()) != 0)
        ::unlink(temporary.constData());
}

} // namespace tolvi
