#pragma once

#include <QString>

#include <memory>

namespace tolvi {

// One running Tolvi per history, and per user and display. Two advisory locks (flock) keep a
// second program away: one on a file in the data folder itself, which every program that
// would open the same history meets whatever its runtime folder or its spelling of the
// display, and one on a file named after the display in the per-user runtime folder, for the
// display's global shortcuts (so another user, with a runtime folder and a history of their
// own, has a Tolvi of their own on the same display). The kernel drops both when the holder
// ends, however it ends, so a crashed instance never leaves a stale lock behind. A start that
// is refused makes and writes nothing: the holders are met through the files already there,
// and the data folder, the lock files and a fallback folder are made only once both locks
// are free.
class SingleInstanceLock
{
public:
    enum class Outcome {
        acquired,       // this process is the one instance
        alreadyRunning, // another process holds the lock
        failed,         // no private place for the lock; reason() says why
    };

    // The folder for the display's lock: $XDG_RUNTIME_DIR when it is a directory of ours alone,
    // else a folder "tolvi-<uid>" that this class makes private (mode 0700) in the temporary
    // folder. display: the X display the instance serves ("" when none), e.g. ":0".
    // historyLockFile: the lock file of the history, in the data folder (see historyLockPath);
    // empty for none. It is only taken in a folder of ours, which is made (private, mode 0700)
    // when it does not exist yet: a data folder of another user, or one that cannot be made,
    // is refused by whatever opens the history, with its own message.
    SingleInstanceLock(const QString &runtimeDir, const QString &tempDir, const QString &display,
                       const QString &historyLockFile = {});
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // Reads XDG_RUNTIME_DIR, the temporary folder and DISPLAY from the process.
    static std::unique_ptr<SingleInstanceLock> forThisSession(const QString &historyLockFile);
    // The lock file of the history kept in `dataFolder`. A folder that is removed at every
    // launch (`removedAtLaunch`) has its lock beside it instead, where removing the folder
    // does not take the lock file with it.
    static QString historyLockPath(const QString &dataFolder, bool removedAtLaunch);

    Outcome tryLock();
    QString reason() const { return m_reason; }
    // The lock file's path; empty before tryLock() or when no private folder was found.
    QString path() const { return m_path; }

    // ":0.0" and ":0" are the same display; anything outside [A-Za-z0-9._-] becomes "_".
    static QString fileNameForDisplay(const QString &display);

private:
    // The folder for the display's lock; empty (with m_reason) when there is no private one.
    // Without `make`, a fallback folder that does not exist yet is named but not made.
    QString lockFolder(bool make);
    // The folder the history's lock goes in; empty when there is none to take, or it is not
    // ours. `missing`: the folder does not exist yet.
    QString historyFolderState(bool *missing) const;

    QString m_runtimeDir;
    QString m_tempDir;
    QString m_display;
    QString m_historyLockFile;
    QString m_path;
    QString m_reason;
    int m_fd = -1;
    int m_historyFd = -1;
};

} // namespace tolvi
