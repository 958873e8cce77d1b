#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace tolvi {

class Clock;

// What one run of the program leaves beside the history for the next: whether it ended
// cleanly, the history file as it was left, and when the whole file was last found sound.
// From that the next start tells whether the full look through the file (HistoryCheck) has
// a reason to run, or only the cheap checks of opening: most starts follow a clean exit and
// an unchanged file, and a look through 100,000 items costs seconds of CPU and megabytes.
//
// The record is a small file of its own in the data folder, never a table of the history: the
// history's format stays as it is, and the file can be read before the history is opened. It
// is written without waiting for the disk: a record lost to a crash reads as "running" or as
// a file that changed, and both make the check run.
//
// Made before the history is opened, and destroyed (which records the clean exit) after it
// was closed, on one thread.
class HistoryCheckRecord
{
public:
    enum class Reason {
        none,           // clean exit, unchanged file, checked within the interval
        noRecord,       // a history this program has not looked at before
        uncleanExit,    // the last run did not end cleanly
        changedOutside, // the file is not as the last run left it
        damageReported, // SQLite reported the file damaged
        checkDue,       // the interval has passed since the last sound check
    };
    static constexpr std::chrono::hours checkInterval{24};

    // Reads the record of the history at `databasePath` before it is opened.
    HistoryCheckRecord(const QString &databasePath, const Clock &clock);
    // After historyOpened(), records the clean exit with the file as it is now: the history
    // must be closed by then.
    ~HistoryCheckRecord();
    // Marks this run as running, once the history was opened: a history the program refused
    // is left as it was, with nothing written beside it.
    void historyOpened();
    HistoryCheckRecord(const HistoryCheckRecord &) = delete;
    HistoryCheckRecord &operator=(const HistoryCheckRecord &) = delete;

    // Why the full check should run at this start; none when only the cheap checks should.
    Reason reasonAtStart() const { return m_reason; }
    static const char *describe(Reason reason);
    // How long until the full check falls due (zero when it is due now).
    std::chrono::milliseconds untilDue() const;

    // SQLite reported the file damaged (it was set aside or mended): the next start checks,
    // unless a check finds the file sound before then.
    void noteDamage();
    // The full check found the whole file sound, or mended it.
    void noteSoundCheck();

private:
    struct FileState
    {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const FileState &) const = default;
    };
    static std::optional<FileState> stateOf(const QString &path);
    void write(bool running) const;

    QString m_databasePath;
    QString m_recordPath;
    const Clock &m_clock;
    Reason m_reason = Reason::none;
    std::optional<QDateTime> m_lastSoundCheck;
    bool m_opened = false;
};

} // namespace tolvi
