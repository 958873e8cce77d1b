#pragma once

#include "platform/x11/ClipboardSnapshot.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvi {

// A target we offer for our own content: its name, the type its data is sent as, the data.
struct OfferedTarget
{
    QByteArray name;
    QByteArray type;
    QByteArray bytes;
};

// The program's own connection to the display for the CLIPBOARD selection, served by a
// thread of its own with a window of its own:
//  - it follows the selection's owner through XFixes (on a server without it, it looks at
//    the owner when asked: lookForOwnerChange), asks each new owner for TARGETS and
//    then for the targets the classifier uses, and publishes what it read as one immutable
//    snapshot with the next change count, then tells the listener;
//  - it owns the selection for our own writes and answers every request for them
//    (TARGETS, TIMESTAMP, MULTIPLE, INCR for large data).
// Another client never makes this thread wait longer than the stall limit, and never makes
// the caller's thread wait at all: reading the newest snapshot takes a lock for a pointer
// copy, and the change count is one atomic load.
//
// Threads: the reader thread, "tolvi-xclip", is started by the constructor and joined by the
// destructor; it owns the connection's window and every exchange with other clients, and
// calls the listeners. Own writes come from one other thread (the GUI thread) as commands
// through a queue and a wake-up file descriptor; the snapshot, the change count and the
// kept changes may be read from any thread.
class X11ClipboardConnection
{
public:
    struct Limits
    {
        // A transfer larger than this is abandoned without being read (a 100 MB text is
        // still read whole).
        qint64 maxTransferBytes = qint64(256) << 20;
        // An owner that makes no progress for this long is given up.
        int stallTimeoutMs = 1000;
        // An owner that sends its data in INCR chunks but too slowly is given up too: once
        // the first seconds of the transfer are over, each second must bring at least this
        // much. An owner that drips a byte at a time never stalls, and would hold back every
        // later copy for as long as it cares to.
        qint64 minBytesPerSecond = 64 * 1024;
        int slowStartMs = 2000;
        // Reading one copy takes no longer than this, whatever the rate.
        int copyTimeLimitMs = 30000;
        // A copy that another copy has replaced is read on for this long at most, and only
        // while it keeps the rate above, its first seconds or not, and can be done in time at
        // the rate it keeps: it is no longer the clipboard, and the copy that replaced it
        // waits.
        int replacedTimeLimitMs = 5000;
        // A reader of our content that stops taking INCR chunks is dropped after this.
        int requestorTimeoutMs = 5000;
        // Data above this goes out in INCR chunks of this size (0: from the request limit).
        qint64 incrChunkBytes = 0;
    };
    // Called on the connection's thread.
    using Listener = std::function<void()>;

    // Connects to the display ($DISPLAY) and starts the thread. Without a display (or
    // when told not to connect), own writes are kept in the process and nothing else ever
    // changes.
    X11ClipboardConnection(bool connectToDisplay, Limits limits, Listener onPublished,
                           Listener onDisplayLost);
    ~X11ClipboardConnection();
    X11ClipboardConnection(const X11ClipboardConnection &) = delete;
    X11ClipboardConnection &operator=(const X11ClipboardConnection &) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    // Whether the display tells of every new owner of the clipboard (XFixes), so that each
    // copy is read and published unasked. Without it, a copy is found only when
    // lookForOwnerChange() is called: the owner is looked at, and a new one read.
    bool hasOwnerEvents() const { return m_ownerEvents; }
    void lookForOwnerChange();

    qint64 publishedChangeCount() const noexcept
    {
        return m_publishedCount.load(std::memory_order_acquire);
    }
    std::shared_ptr<const ClipboardSnapshot> snapshot() const;

    // Every change for a reader that sees them one after another: from this call on, each
    // content published (own writes and clears included) is kept until it is taken, the
    // oldest first. At most `maxKeptChanges` are kept, and no more than the transfer limit
    // in bytes beside the newest; beyond that the oldest are dropped.
    void keepChanges();
    std::shared_ptr<const ClipboardSnapshot> takeChange();
    static constexpr size_t maxKeptChanges = 64;

    // Our own writes, from one thread (the GUI thread).
    // Takes the selection for these targets and publishes `content` under the next change
    // count. False, with nothing published, when the display did not give the selection.
    bool own(std::vector<OfferedTarget> targets, ClipboardSnapshot content);
    // Publishes an empty content under the next change count at once. The display's
    // selection is released by releaseSelection(), unless an own() comes first: a clear
    // followed by a write must not show other programs an empty clipboard in between.
    qint64 publishCleared();
    void releaseSelection();

    // Ends every live connection's thread; for exit paths that skip destructors.
    static void stopAll();

private:
    struct OwnRequest;
    struct Command
    {
        enum class Kind { own, clear, look, stop } kind;
        std::shared_ptr<OwnRequest> request;
    };
    class Worker;

    void publishLocked(ClipboardSnapshot snapshot);
    // From the worker: publishes now, or keeps it until our own write in flight is out.
    void publishFromWorker(ClipboardSnapshot snapshot);
    void push(Command command);
    void stop();

    xcb_connection_t *m_connection = nullptr;
    Listener m_onPublished;
    int m_wakeFd = -1;
    bool m_ownerEvents = false;

    mutable std::mutex m_mutex;
    std::shared_ptr<const ClipboardSnapshot> m_current;
    qint64 m_maxKeptBytes = 0;
    bool m_keepChanges = false;
    std::deque<std::shared_ptr<const ClipboardSnapshot>> m_kept;
    std::atomic<qint64> m_publishedCount{0};
    std::deque<Command> m_commands;
    // Own writes and clears published but not yet carried out on the display: what the
    // worker reads meanwhile is older than them and must not be published over them.
    int m_pendingOwnChanges = 0;
    bool m_clearPending = false;
    std::optional<ClipboardSnapshot> m_deferred;

    std::unique_ptr<Worker> m_worker;
    std::thread m_thread;
};

} // namespace tolvi
