#include "platform/linux/files/SingleInstanceLock.h"

#include "platform/linux/files/FileTree.h"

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

// What meeting a lock file gave: a lock held (in `fd`), another holder, no such file yet, or a
// failure (`reason` says why).
enum class Met { locked, held, missing, failed };

// Takes the lock on the file at `path`, never through a link. Without `create` a missing file
// is only reported, so that a start that is refused makes nothing; with it the file is made
// (mode 0600). Nothing is written into the file here: see writeHolder.
Met lockFile(const QString &path, bool create, int &fd, QString &reason)
{
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
    const int opened = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (opened < 0) {
        if (errno == ENOENT && !create)
            return Met::missing;
        reason = QStringLiteral("cannot open %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return Met::failed;
    }
    struct stat info;
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(opened);
        reason = QStringLiteral("%1 is not a file of ours").arg(path);
        return Met::failed;
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(opened);
        if (error == EWOULDBLOCK)
            return Met::held;
        reason = QStringLiteral("cannot lock %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(error)));
        return Met::failed;
    }
    fd = opened;
    return Met::locked;
}

// The holder's process id, for whoever looks at the file.
void writeHolder(int fd)
{
    if (fd < 0)
        return;
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
        const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
}

void release(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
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

QString SingleInstanceLock::lockFolder(bool make)
{
    QString why;
    if (!m_runtimeDir.isEmpty() && QDir::isAbsolutePath(m_runtimeDir) &&
        isPrivateFolder(QDir::cleanPath(m_runtimeDir), &why))
        return QDir::cleanPath(m_runtimeDir);

    // No usable runtime folder: a private folder of our own in the temporary folder, made
    // with mode 0700 and refused when someone else made (or linked) it first.
    const QString fallback =
        QDir::cleanPath(m_tempDir) + QStringLiteral("/tolvi-%1").arg(::geteuid());
    const QByteArray encoded = QFile::encodeName(fallback);
    struct stat info;
    if (!make && ::lstat(encoded.constData(), &info) != 0 && errno == ENOENT)
        return fallback; // nobody can hold a lock in it yet; made once the start goes on
    if (make && ::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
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

QString SingleInstanceLock::historyFolderState(bool *missing) const
{
    *missing = false;
    if (m_historyLockFile.isEmpty())
        return {};
    // stat follows a link: the folder checked is the one the history really goes to. A
    // folder that is not ours is left alone here and refused where the history is opened.
    const QString folder = QFileInfo(m_historyLockFile).absolutePath();
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
        *missing = errno == ENOENT;
        return *missing ? folder : QString();
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return {};
    return folder;
}

SingleInstanceLock::Outcome SingleInstanceLock::tryLock()
{
    m_reason.clear();
    if (m_fd >= 0)
        return Outcome::acquired;

    // First the holders are met through the files already there, making nothing, so that a
    // start that is refused leaves the file system as it found it. The history's lock comes
    // first: a second program on the same history is refused whatever display it names. A
    // lock file or folder that does not exist yet has no holder.
    bool historyFolderMissing = false;
    const QString historyFolder = historyFolderState(&historyFolderMissing);
    bool historyFileMissing = historyFolderMissing;
    const auto refuse = [this](Met met) {
        release(m_historyFd);
        release(m_fd);
        return met == Met::held ? Outcome::alreadyRunning : Outcome::failed;
    };
    if (!historyFolder.isEmpty() && !historyFolderMissing) {
        const Met met = lockFile(m_historyLockFile, false, m_historyFd, m_reason);
        if (met == Met::held || met == Met::failed)
            return refuse(met);
        historyFileMissing = met == Met::missing;
    }
    QString folder = lockFolder(false);
    if (folder.isEmpty())
        return refuse(Met::failed);
    m_path = folder + u'/' + fileNameForDisplay(m_display);
    const Met display = lockFile(m_path, false, m_fd, m_reason);
    if (display == Met::held || display == Met::failed)
        return refuse(display);

    // Nobody holds either: what is missing is made now. Two first starts at the same moment
    // can both get here; the one that loses makes nothing the winner does not make as well.
    if (historyFileMissing) {
        // The history's folder is made private on the first start; one that cannot be made
        // is refused, with its own message, where the history is opened.
        if (!historyFolderMissing || FileTree::makePrivateDirectory(historyFolder)) {
            const Met met = lockFile(m_historyLockFile, true, m_historyFd, m_reason);
            if (met != Met::locked)
                return refuse(met);
        }
    }
    if (display == Met::missing) {
        folder = lockFolder(true);
        if (folder.isEmpty())
            return refuse(Met::failed);
        const Met met = lockFile(m_path, true, m_fd, m_reason);
        if (met != Met::locked)
            return refuse(met);
    }
    writeHolder(m_historyFd);
    writeHolder(m_fd);
    return Outcome::acquired;
}

} // namespace tolvi
