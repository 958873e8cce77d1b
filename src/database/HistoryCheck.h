#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace tolvi {

class AppDatabase;
class ScheduledCall;
class Scheduler;

// Looks through the whole history once, some time after start, for the damage the bounded
// check at start-up does not see: index entries that no longer match their rows (SQLite's
// full integrity check compares every index with its table) and a full-text index that no
// longer matches the texts. Such damage loses nothing, since both are built from the rows:
// the indexes and the full-text index are built again in place, the file is looked at once
// more, and the log says what was found and done. Damage that building again does not mend
// (a page of an index that no longer reads as one, damaged rows) is handed to the history's
// damage handler, which sets the file aside and goes on with every row that still reads.
//
// Made on the GUI thread, which it tells the outcome through its event loop. The looking and
// mending run on a thread of its own, "tolvi-check", at the lowest CPU priority and with
// connections of its own: the GUI thread never waits for the look, and a copy stored while a
// mend runs waits for the mend's one transaction.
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

    HistoryCheck(AppDatabase &database, Scheduler &scheduler,
                 std::chrono::milliseconds delay = defaultDelay);
    // Stops the look in progress at its next step and waits for its thread.
    ~HistoryCheck() override;
    HistoryCheck(const HistoryCheck &) = delete;
    HistoryCheck &operator=(const HistoryCheck &) = delete;

    // The look and the mending of the file at `path`, on the calling thread: what the thread
    // runs. `stop` ends it early (unfinished).
    static Outcome examine(const QString &path, const std::atomic<bool> &stop);

signals:
    // On the GUI thread, once the look is over and its outcome has been acted on.
    void finished(const tolvi::HistoryCheck::Outcome &outcome);

private:
    void start();
    void deliver(const Outcome &outcome, const std::string &fileIdentity);

    AppDatabase &m_database;
    std::unique_ptr<ScheduledCall> m_startTimer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tolvi
