#pragma once

#include <QtGlobal>

#include <optional>

namespace tolvi {

// Remembers the change count that the pasteboard showed right after the history's own
// last write, so that the monitor recognises that change and does not record it again.
// Shared by reference between the writer and the monitor; main thread only.
class OwnWriteTracker
{
public:
    OwnWriteTracker() = default;
    OwnWriteTracker(const OwnWriteTracker &) = delete;
    OwnWriteTracker &operator=(const OwnWriteTracker &) = delete;

    void markOwnWrite(qint64 newChangeCount) { m_pendingChangeCount = newChangeCount; }

    // A pending value that does not match stays: another application wrote after us, and
    // since the counter only grows it will simply never match again.
    bool consumeIfMatches(qint64 changeCount)
    {
        if (m_pendingChangeCount && *m_pendingChangeCount == changeCount) {
            m_pendingChangeCount.reset();
            return true;
        }
        return false;
    }

private:
    std::optional<qint64> m_pendingChangeCount;
};

} // namespace tolvi
