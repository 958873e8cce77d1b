#pragma once

#include <QString>

namespace tolvi {

// One running Tolvi per user and display. The lock is an advisory lock (flock) on a file in
// the per-user runtime folder: the kernel drops it when the holder ends, however it ends, so
// a crashed instance never leaves a stale lock behind.
class SingleInstanceLock
{
public:
    enum class Outcome {
        acquired,       // this process is the one instance
        alreadyRunning, // another process holds the lock
        failed,         // no private place for the lock; reason() says why
    };

    // The folder for the lock: $XDG_RUNTIME_DIR when it is a directory of ours alone, else a
    // folder "tolvi-<uid>" that this class makes private (mode 0700) in the temporary folder.
    // display: the X display the instance serves ("" when none), e.g. ":0".
    SingleInstanceLock(const QString &runtimeDir, const QString &tempDir, const QString &display);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // Reads XDG_RUNTIME_DIR, the temporary folder and DISPLAY from the process.
    static SingleInstanceLock forThisSession();

    Outcome tryLock();
    QString reason() const { return m_reason; }
    // The lock file's path; empty before tryLock() or when no private folder was found.
    QString path() const { return m_path; }

    // ":0.0" and ":0" are the same display; anything outside [A-Za-z0-9._-] becomes "_".
    static QString fileNameForDisplay(const QString &display);

private:
    QString lockFolder();

    QString m_runtimeDir;
    QString m_tempDir;
    QString m_display;
    QString m_path;
    QString m_reason;
    int m_fd = -1;
};

} // namespace tolvi
