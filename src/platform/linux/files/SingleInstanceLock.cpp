#include "platform/linux/files/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvi {

namespace {

// One or more ASCII digits and nothing else.
bool isDecimal(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A folder fit for the lock: a real directory (not a link to one), ours, closed to others.
bool isPrivateFolder(const QString &path, QString *why)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        *why = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISDIR(info.st_mode))
        *why = QStringLiteral("%1 is not a folder").arg(path);
    else if (info.st_uid != ::geteuid())
        *why = QStringLiteral("%1 belongs to another user").arg(path);
    else if ((info.st_mode & 077) != 0)
        *why = QStringLiteral("%1 is open to other users").arg(path);
    else
        return true;
    return false;
}

using Outcome = SingleInstanceLock::Outcome;

// Takes the lock on the file at `path` (made when missing, never through a link): on success
// `fd` holds it, with the holder's process id written in for whoever looks at the file.
Outcome lockFile(const QString &path, int &fd, QString &reason)
{
    const int opened = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (opened < 0) {
        reason = QStringLiteral("cannot open %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return Outcome::failed;
    }
    struct stat info;
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(opened);
        reason = QStringLiteral("%1 is not a file of ours").arg(path);
        return Outcome::failed;
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(opened);
        if (error == EWOULDBLOCK)
            return Outcome::alreadyRunning;
        reason = QStringLiteral("cannot lock %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(error)));
        return Outcome::failed;
    }
    fd = opened;
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
        const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    return Outcome::acquired;
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &runtimeDir, const QString &tempDir,
                                       const QString &display, const QString &historyLockFile)
    : m_runtimeDir(runtimeDir)
    , m_tempDir(tempDir)
    , m_display(display)
    , m_historyLockFile(historyLockFile)
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing the descriptors releases the locks. The files stay: removing one would let a
    // third instance lock a fresh file while a second one still waits on the old one.
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_historyFd >= 0)
        ::close(m_historyFd);
}

std::unique_ptr<SingleInstanceLock>
SingleInstanceLock::forThisSession(const QString &historyLockFile)
{
    return std::make_unique<SingleInstanceLock>(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                                QDir::tempPath(), qEnvironmentVariable("DISPLAY"),
                                                historyLockFile);
}

QString SingleInstanceLock::historyLockPath(const QString &dataFolder, bool removedAtLaunch)
{
    if (dataFolder.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(dataFolder);
    if (removedAtLaunch)
        return folder + QStringLiteral(".lock");
    return folder + QStringLiteral("/.lock");
}

QString SingleInstanceLock::fileNameForDisplay(const QString &display)
{
    // Read with plain string code: a regular expression here would load and compile the
    // pattern engine at every start for two characters' worth of work.
    QStringView name = QStringView(display).trimmed();
    // The screen number after the display number names the same server: ":1.0" is ":1".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && isDecimal(name.sliced(dot + 1))) {
        const qsizetype colon = name.first(dot).lastIndexOf(u':');
        if (colon >= 0 && isDecimal(name.sliced(colon + 1, dot - colon - 1)))
            name = name.first(dot);
    }
    // Anything but letters, digits, dots and dashes becomes one underscore per character.
    QString safe;
    safe.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
        safe.append(plain ? QChar(c) : QChar(u'_'));
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
    }
    if (safe.isEmpty())
        safe = QStringLiteral("nodisplay");
    return QStringLiteral("tolvi-%1.lock").arg(safe);
}

QString SingleInstanceLock::lockFolder()
{
    QString why;
    if (!m_runtimeDir.isEmpty() && QDir::isAbsolutePath(m_runtimeDir) &&
        isPrivateFolder(QDir::cleanPath(m_runtimeDir), &why))
        return QDir::cleanPath(m_runtimeDir);

    // No usable runtime folder: a private folder of our own in the temporary folder, made
    // with mode 0700 and refused when someone else made (or linked) it first.
    const QString fallback =
        QDir::cleanPath(m_tempDir) + QStringLiteral("/tolvi-%1").arg(::geteuid());
    if (::mkdir(QFile::encodeName(fallback).constData(), 0700) != 0 && errno != EEXIST) {
        m_reason = QStringLiteral("cannot make %1: %2")
                       .arg(fallback, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    if (!isPrivateFolder(fallback, &why)) {
        m_reason = why;
        return {};
    }
    return fallback;
}

SingleInstanceLock::Outcome SingleInstanceLock::lockHistory()
{
    if (m_historyLockFile.isEmpty() || m_historyFd >= 0)
        return Outcome::acquired;
    // stat follows a link: the folder checked is the one the history really goes to. A
    // folder that is not ours is left alone here and refused where the history is opened.
    const QString folder = QFileInfo(m_historyLockFile).absolutePath();
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return Outcome::acquired;
    return lockFile(m_historyLockFile, m_historyFd, m_reason);
}

SingleInstanceLock::Outcome SingleInstanceLock::tryLock()
{
    m_reason.clear();
    // The history's lock first: a second program on the same history is refused whatever
    // display it names.
    if (const Outcome history = lockHistory(); history != Outcome::acquired)
        return history;
    if (m_fd >= 0)
        return Outcome::acquired;
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return Outcome::failed;
    m_path = folder + u'/' + fileNameForDisplay(m_display);
    return lockFile(m_path, m_fd, m_reason);
}

} // namespace tolvi
