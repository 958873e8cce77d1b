#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tolvi {

class AppDatabase;
class Connection;
class HistoryCheckRecord;
class PoolActivity;
class ScheduledCall;
class Scheduler;

// Looks through the whole history, when there is reason to, for the damage the bounded
// check at start-up does not see: index entries that no longer match their rows (SQLite's
// full integrity check compares every index with its table) and a full-text index that no
// longer matches the texts. Such damage loses nothing, since both are built from the rows:
// the indexes and the full-text index are built again in place, the file is looked at once
// more, and the log says what was found and done. Damage that building again does not mend
// (a page of an index that no longer reads as one, damaged rows) is handed to the history's
// damage handler, which sets the file aside and goes on with every row that still reads.
//
// The reasons are those of the record the last run left (HistoryCheckRecord): an unclean
// exit, a file changed outside the program, damage SQLite reported, or a day since the last
// sound look. A start after a clean exit has none, and only schedules the look for when the
// day is over.
//
// Made on the GUI thread, which it tells the outcome through its event loop. The looking and
// mending run on a thread of its own, "tolvi-check", at the lowest CPU priority, with
// connections of its own and a small page cache, and pause whenever the program reads or
// writes the history: the GUI thread never waits for the look, and a copy stored while a
// mend runs waits for the mend's one transaction. What the look allocated goes back to the
// system once it is over.
class HistoryCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDelay{3000};

    enum class State {
        sound,      // nothing found
        mended,     // damage found and mended in place
        handedOver, // damage that only setting the file aside can deal with
        unfinished, // stopped, or the file could not be read for another reason
    };
    struct Outcome
    {
        State state = State::unfinished;
        std::string findings;   // what was found (sound: empty)
        std::int64_t items = 0; // rows of the history when looked at
        std::chrono::milliseconds took{0};
    };

    // Schedules the look `delay` after now when `record` gives a reason for it, else for when
    // the record says it is due; and again a day after each sound look.
    HistoryCheck(AppDatabase &database, Scheduler &scheduler, HistoryCheckRecord &record,
                 std::chrono::milliseconds delay = defaultDelay);
    // Stops the look in progress at its next step and waits for its thread.
    ~HistoryCheck() override;
    HistoryCheck(const HistoryCheck &) = delete;
    HistoryCheck &operator=(const HistoryCheck &) = delete;

    // How the look shares the file with the program.
    struct Pacing
    {
        // Runs every few thousand steps of the look and may wait.
        std::function<void()> giveWay;
        // Told the connection the look works through, and null before it closes: parts of
        // SQLite's check ask for nothing while they run, and only an interrupt of their
        // connection stops them.
        std::function<void(Connection *)> working;
    };
    // The look and the mending of the file at `path`, on the calling thread: what the thread
    // runs. `stop` ends it early (unfinished).
    static Outcome examine(const QString &path, const std::atomic<bool> &stop,
                           const Pacing &pacing = {});

    // Whether a look is under way (its outcome not yet delivered).
    bool isLooking() const { return m_thread.joinable(); }

signals:
    // On the GUI thread, once the look is over and its outcome has been acted on.
    void finished(const tolvi::HistoryCheck::Outcome &outcome);

private:
    void schedule(std::chrono::milliseconds delay);
    void start();
    void deliver(const Outcome &outcome, const std::string &fileIdentity);

    AppDatabase &m_database;
    Scheduler &m_scheduler;
    HistoryCheckRecord &m_record;
    std::unique_ptr<ScheduledCall> m_startTimer;
    std::atomic<bool> m_stop{false};
    std::mutex m_workingLock;
    Connection *m_working = nullptr; // under m_workingLock
    std::thread m_thread;
};

} // namespace tolvi
