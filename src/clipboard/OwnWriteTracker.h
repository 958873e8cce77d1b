#pragma once

#include <QtGlobal>

#include <algorithm>
#include <deque>

namespace tolvi {

// Remembers the change counts that the pasteboard showed right after the history's own
// writes, so that the monitor recognises those changes and does not record them again.
// Shared by reference between the writer and the monitor; main thread only.
//
// Every write not yet seen is kept, not only the last: the display's reader keeps each
// change until the monitor reads it, so two writes made before a poll (while the poll is
// held for the retention sweep, say) come back as two changes, both ours.
class OwnWriteTracker
{
public:
    OwnWriteTracker() = default;
    OwnWriteTracker(const OwnWriteTracker &) = delete;
    OwnWriteTracker &operator=(const OwnWriteTracker &) = delete;

    void markOwnWrite(qint64 newChangeCount)
    {
        // Bounded: a pasteboard that shows only its newest change never reaches the counts
        // of writes overtaken by another application's copy, and these would pile up.
        if (m_pendingChangeCounts.size() == maxPending)
            m_pendingChangeCounts.pop_front();
        m_pendingChangeCounts.push_back(newChangeCount);
    }

    // A pending value that does not match stays: another application wrote after us, and
    // since the counter only grows it will simply never match again.
    bool consumeIfMatches(qint64 changeCount)
    {
        const auto match =
            std::find(m_pendingChangeCounts.begin(), m_pendingChangeCounts.end(), changeCount);
        if (match == m_pendingChangeCounts.end())
            return false;
        m_pendingChangeCounts.erase(match);
        return true;
    }

private:
    static constexpr std::size_t maxPending = 64;
    std::deque<qint64> m_pendingChangeCounts;
};

} // namespace tolvi
