#include "platform/x11/X11ClipboardConnection.h"

#include "platform/Pasteboard.h"
#include "platform/x11/ClipboardTargets.h"
#include "platform/x11/XcbSupport.h"

#include <QHash>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <poll.h>
#include <pthread.h>
#include <set>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xfixes.h>

namespace tolvi {

namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long our own write waits for the connection's thread to take the selection. The
// thread never waits on another client, so this only covers the X server itself.
constexpr auto ownTimeout = 1000ms;
// Every request of ours gets a property of its own among these, never one that a request
// given up may still answer in: a late answer can never be taken for the current one's.
constexpr int transferPropertyCount = 8;
// How long the answer to a request given up may still come, and how many are remembered.
constexpr auto givenUpMemory = 10s;
// The span over which the rate of an INCR transfer is measured.
constexpr auto rateWindow = 1s;
constexpr size_t maxGivenUp = transferPropertyCount - 2;

// Whether our request numbered `request` reached the server before the event that carries
// `eventSequence` was made (an event carries the number of our last request handled then).
bool handledBefore(uint32_t request, uint32_t eventSequence)
{
    return int32_t(eventSequence - request) >= 0;
}

// What a content holds in memory, roughly.
qint64 snapshotBytes(const ClipboardSnapshot &snapshot)
{
    qint64 bytes = snapshot.text ? snapshot.text->bytes.size() : 0;
    for (const auto &part : snapshot.data)
        bytes += part.second.size();
    return bytes;
}

std::mutex liveMutex;
std::set<X11ClipboardConnection *> liveConnections;

} // namespace

struct X11ClipboardConnection::OwnRequest
{
    std::vector<OfferedTarget> targets;
    std::promise<bool> result;
    std::atomic<bool> abandoned{false};
};

// Everything that runs on the connection's thread.
class X11ClipboardConnection::Worker
{
public:
    Worker(X11ClipboardConnection &owner, xcb_connection_t *connection, Limits limits,
           Listener onDisplayLost);
    bool start(); // on the caller's thread: window, atoms, XFixes
    void run();   // the thread's loop, until a stop command or the display goes away
    // Whether the server tells of every new owner (XFixes). Without it the owner is looked
    // at when asked (lookForOwnerChange).
    bool hasOwnerEvents() const { return m_ownerEvents; }

private:
    struct Served
    {
        xcb_atom_t target;
        xcb_atom_t type;
        QByteArray bytes;
    };
    // A change of owner, not yet read.
    struct OwnerChange
    {
        xcb_window_t owner = XCB_WINDOW_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        std::optional<WindowFacts> source;
    };
    // A read of one owner's content: TARGETS, then one target after another, one request at
    // a time.
    struct Fetch
    {
        xcb_window_t owner = XCB_WINDOW_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        ClipboardSnapshot snapshot;
        std::vector<xcb_atom_t> offered;
        std::vector<xcb_atom_t> asked;
        bool concealed = false;
        QStringList listedLinks; // web addresses of URI lists, as listed
        // The request in flight: its target, the property it is answered in, its number.
        xcb_atom_t target = XCB_ATOM_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        uint32_t sequence = 0;
        bool answered = false;
        bool incr = false;
        // INCR data: into room made for the announced size, then, for an owner that sends
        // more than it announced, in pieces joined once at the end. A buffer that grew
        // instead would be copied as it grows, holding twice the data at its largest.
        QByteArray incrData;
        std::vector<QByteArray> incrBeyond;
        qint64 incrSize = 0;
        SteadyClock::time_point deadline;
        // When the whole copy is given up, however it is sent: its own time limit, brought
        // forward once another copy replaces it.
        SteadyClock::time_point giveUpAt;
        std::optional<SteadyClock::time_point> replacedAt;
        // The rate of the INCR transfer under way, measured a second at a time: when it
        // began, when the second under way ends, and what had come when it began; and the
        // size its owner announced.
        SteadyClock::time_point incrStarted;
        SteadyClock::time_point rateCheckAt;
        qint64 incrSizeAtRateCheck = 0;
        qint64 incrAnnounced = 0;
        // The number carried by the first owner change after this one, once there is one:
        // a request the server handled after it went to a later owner.
        std::optional<uint32_t> supersededAt;
    };
    // A request whose answer we stopped waiting for; the answer may still come.
    struct GivenUp
    {
        xcb_atom_t target;
        xcb_atom_t property;
        xcb_timestamp_t time;
        SteadyClock::time_point forgetAt;
    };
    // One INCR transfer of our content to a reader.
    struct Outgoing
    {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray bytes;
        qint64 offset = 0;
        SteadyClock::time_point deadline;
    };

    enum AtomId {
        Clipboard,
        Targets,
        Multiple,
        Timestamp,
        Incr,
        AtomPair,
        Utf8String,
        TextPlainUtf8,
        TextPlain,
        UriList,
        MozUrl,
        GnomeCopiedFiles,
        ImagePng,
        ImageTiff,
        ImageJpeg,
        ImageHeic,
        PasswordHint,
        ConcealedMarker,
        AutoGeneratedMarker,
        Transfer0,
        AtomCount = Transfer0 + transferPropertyCount
    };
    xcb_atom_t atom(AtomId id) const { return m_atoms[size_t(id)]; }
    xcb_atom_t internAtom(const QByteArray &name);
    // Whether any of the targets is an office suite's own (application/x-openoffice-…).
    // Their names carry parameters that vary from copy to copy, so they are told by name.
    bool offersOfficeTarget(const std::vector<xcb_atom_t> &targets);

    void handleEvent(xcb_generic_event_t *event);
    void handleCommands();
    void handleOwnerChange(const xcb_xfixes_selection_notify_event_t *event);
    void lookForOwnerChange();
    void handleSelectionNotify(const xcb_selection_notify_event_t *event);
    void handlePropertyNotify(const xcb_property_notify_event_t *event);
    void handleSelectionRequest(const xcb_selection_request_event_t *event);
    void handleTimeouts();
    // Whether the INCR transfer under way has fallen below the rate an owner must keep.
    bool isTooSlow(SteadyClock::time_point now);
    int msUntilNextDeadline() const;

    // Reading
    // A window of our own that other owners answer our requests on.
    xcb_window_t createReaderWindow();
    void replaceReaderWindow();
    void startNextChange();
    void startFetch(OwnerChange change);
    void ask(xcb_atom_t target);
    xcb_atom_t freeProperty();
    bool isLateAnswer(const xcb_selection_notify_event_t *event);
    void askNext();
    std::optional<xcb_atom_t> nextTarget() const;
    // Whether the content read so far holds the engine type.
    bool holds(const QString &type) const;
    // The offered targets that carry the engine type, in the order they are asked for.
    std::vector<xcb_atom_t> targetsFor(const QString &type) const;
    bool offers(xcb_atom_t target) const;
    void received(QByteArray bytes);
    void finishFetch();
    // Ends the read under way without its content: published empty when asked to and no
    // later change waits, and the request in flight is remembered as given up.
    void abandonFetch(bool publishEmpty);
    std::optional<WindowFacts> frontWindowFacts();

    // Serving
    void takeSelection(OwnRequest &request);
    void clearSelection();
    bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property, bool allowIncr);
    void sendChunk(Outgoing &transfer);
    void stopWatching(xcb_window_t requestor);

    X11ClipboardConnection &m_owner;
    xcb_connection_t *m_c;
    Limits m_limits;
    Listener m_onDisplayLost;
    // Owns the selection for our own writes, and follows its owner.
    xcb_window_t m_window = XCB_WINDOW_NONE;
    // Where other owners put what we asked for.
    xcb_window_t m_reader = XCB_WINDOW_NONE;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    uint8_t m_xfixesEvent = 0;
    bool m_ownerEvents = false;
    // Without owner events: the owner found when it was last looked at.
    xcb_window_t m_ownerLookedAt = XCB_WINDOW_NONE;
    std::array<xcb_atom_t, AtomCount> m_atoms{};
    QHash<QByteArray, xcb_atom_t> m_internedNames;
    // Whether an atom names an office suite's target, for atoms looked at once: an atom's
    // name never changes while the server runs.
    QHash<xcb_atom_t, bool> m_officeTargets;
    qint64 m_chunkBytes = 0;
    std::unique_ptr<X11FrontWindow> m_frontWindow;
    int m_nextProperty = 0;

    std::optional<Fetch> m_fetch;
    // The newest owner change not yet read. Changes before it can no longer be read: any
    // request for them would reach its owner.
    std::optional<OwnerChange> m_nextChange;
    std::deque<GivenUp> m_givenUp;
    std::vector<Served> m_served;
    bool m_owning = false;
    xcb_timestamp_t m_ownTime = XCB_CURRENT_TIME;
    // Owner changes that our own requests caused, in the order the server will report them;
    // reports that come before them describe older contents.
    std::deque<xcb_window_t> m_expectedOwners;
    std::vector<Outgoing> m_outgoing;
    bool m_stopping = false;
};

X11ClipboardConnection::Worker::Worker(X11ClipboardConnection &owner, xcb_connection_t *connection,
                                       Limits limits, Listener onDisplayLost)
    : m_owner(owner), m_c(connection), m_limits(limits), m_onDisplayLost(std::move(onDisplayLost))
{
}

bool X11ClipboardConnection::Worker::start()
{
    // A server without XFixes still serves our own writes; other programs' copies are then
    // found by looking at the owner when the count is polled.
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        m_xfixesEvent = xfixes->first_event;
        m_ownerEvents = bool(
            xcb::reply(m_c, xcb_xfixes_query_version_reply, xcb_xfixes_query_version(m_c, 5, 0)));
    }

    static constexpr std::array<const char *, Transfer0> names{
        "CLIPBOARD",
        "TARGETS",
        "MULTIPLE",
        "TIMESTAMP",
        "INCR",
        "ATOM_PAIR",
        "UTF8_STRING",
        "text/plain;charset=utf-8",
        "text/plain",
        "text/uri-list",
        "text/x-moz-url",
        "x-special/gnome-copied-files",
        "image/png",
        "image/tiff",
        "image/jpeg",
        "image/heic",
        "x-kde-passwordManagerHint",
        "org.nspasteboard.ConcealedType",
        "org.nspasteboard.AutoGeneratedType"};
    std::array<QByteArray, AtomCount> allNames;
    for (size_t i = 0; i < names.size(); ++i)
        allNames[i] = names[i];
    for (int i = 0; i < transferPropertyCount; ++i)
        allNames[size_t(Transfer0 + i)] = "_TOLVI_CLIPBOARD_" + QByteArray::number(i);
    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
    for (size_t i = 0; i < allNames.size(); ++i)
        cookies[i] = xcb_intern_atom(m_c, 0, uint16_t(allNames[i].size()), allNames[i].constData());
    for (size_t i = 0; i < allNames.size(); ++i) {
        const auto answer = xcb::reply(m_c, xcb_intern_atom_reply, cookies[i]);
        if (!answer)
            return false;
        m_atoms[i] = answer->atom;
        m_internedNames.insert(allNames[i], answer->atom);
    }

    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    if (!screen)
        return false;
    m_root = screen->root;
    m_window = xcb_generate_id(m_c);
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    static constexpr char title[] = "Tolvi clipboard";
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    m_reader = createReaderWindow();
    if (m_ownerEvents) {
        xcb_xfixes_select_selection_input(
            m_c, m_window, atom(Clipboard),
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    } else if (const auto owner = xcb::reply(m_c, xcb_get_selection_owner_reply,
                                             xcb_get_selection_owner(m_c, atom(Clipboard)))) {
        // What the clipboard holds before we start is not a copy to record.
        m_ownerLookedAt = owner->owner;
    }

    // Requests and replies have a size limit; larger data goes out in INCR chunks.
    const qint64 maxRequest = qint64(xcb_get_maximum_request_length(m_c)) * 4;
    m_chunkBytes = std::min<qint64>(maxRequest - 1024, qint64(1) << 20);
    if (m_limits.incrChunkBytes > 0)
        m_chunkBytes = std::min(m_chunkBytes, m_limits.incrChunkBytes);
    m_frontWindow = std::make_unique<X11FrontWindow>(m_c);
    xcb_flush(m_c);
    return !xcb_connection_has_error(m_c);
}

xcb_atom_t X11ClipboardConnection::Worker::internAtom(const QByteArray &name)
{
    if (const auto it = m_internedNames.constFind(name); it != m_internedNames.constEnd())
        return *it;
    const auto answer =
        xcb::reply(m_c, xcb_intern_atom_reply,
                   xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.constData()));
    const xcb_atom_t result = answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (result != XCB_ATOM_NONE)
        m_internedNames.insert(name, result);
    return result;
}

bool X11ClipboardConnection::Worker::offersOfficeTarget(const std::vector<xcb_atom_t> &targets)
{
    // Looked at only for copies that could be such (text beside a picture), and for a
    // bounded number of atoms each: the names are asked for together, one round trip.
    constexpr std::size_t maxLookups = 128;
    constexpr qsizetype maxRemembered = 4096;
    static constexpr QByteArrayView prefix("application/x-openoffice-");
    bool found = false;
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
    for (const xcb_atom_t target : targets) {
        if (found)
            break;
        if (const auto known = m_officeTargets.constFind(target); known != m_officeTargets.cend())
            found = *known;
        else if (asked.size() < maxLookups)
            asked.emplace_back(target, xcb_get_atom_name(m_c, target));
    }
    if (m_officeTargets.size() + qsizetype(asked.size()) > maxRemembered)
        m_officeTargets.clear();
    // Every request sent is answered and its answer taken.
    for (const auto &[target, cookie] : asked) {
        const auto answer = xcb::reply(m_c, xcb_get_atom_name_reply, cookie);
        const bool office = answer && QByteArrayView(xcb_get_atom_name_name(answer.get()),
                                                     xcb_get_atom_name_name_length(answer.get()))
                                          .startsWith(prefix);
        m_officeTargets.insert(target, office);
        found = found || office;
    }
    return found;
}

void X11ClipboardConnection::Worker::run()
{
    const int fd = xcb_get_file_descriptor(m_c);
    while (!m_stopping) {
        handleCommands();
        if (m_stopping)
            break;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            handleEvent(event);
            std::free(event);
        }
        handleTimeouts();
        xcb_flush(m_c);
        if (xcb_connection_has_error(m_c)) {
            if (m_onDisplayLost)
                m_onDisplayLost();
            return;
        }
        // Events may have been queued while waiting for replies above.
        if (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_c)) {
            handleEvent(event);
            std::free(event);
            continue;
        }
        std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {m_owner.m_wakeFd, POLLIN, 0}}};
        ::poll(fds.data(), fds.size(), msUntilNextDeadline());
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_owner.m_wakeFd, &count, sizeof count);
        }
    }
}

void X11ClipboardConnection::Worker::handleCommands()
{
    std::deque<Command> commands;
    {
        std::lock_guard lock(m_owner.m_mutex);
        commands.swap(m_owner.m_commands);
    }
    for (Command &command : commands) {
        switch (command.kind) {
        case Command::Kind::stop:
            m_stopping = true;
            return;
        case Command::Kind::own:
            takeSelection(*command.request);
            break;
        case Command::Kind::clear:
            clearSelection();
            break;
        case Command::Kind::look:
            lookForOwnerChange();
            break;
        }
    }
}

void X11ClipboardConnection::Worker::handleEvent(xcb_generic_event_t *event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == 0)
        return; // an error: a window that went away while we spoke to it, as expected
    if (type == uint8_t(m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)) {
        handleOwnerChange(reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event));
        return;
    }
    switch (type) {
    case XCB_SELECTION_NOTIFY:
        handleSelectionNotify(reinterpret_cast<xcb_selection_notify_event_t *>(event));
        break;
    case XCB_PROPERTY_NOTIFY:
        handlePropertyNotify(reinterpret_cast<xcb_property_notify_event_t *>(event));
        break;
    case XCB_SELECTION_REQUEST:
        handleSelectionRequest(reinterpret_cast<xcb_selection_request_event_t *>(event));
        break;
    case XCB_SELECTION_CLEAR: {
        const auto *clear = reinterpret_cast<xcb_selection_clear_event_t *>(event);
        if (clear->selection != atom(Clipboard) || clear->owner != m_window)
            break;
        // A clear sent when another client took an earlier content of ours can arrive after
        // our next write took the clipboard back: the content goes only when someone else
        // owns the clipboard now.
        const auto owner = xcb::reply(m_c, xcb_get_selection_owner_reply,
                                      xcb_get_selection_owner(m_c, atom(Clipboard)));
        if (!owner || owner->owner != m_window) {
            m_owning = false;
            m_served.clear();
        }
        break;
    }
    default:
        break;
    }
}

// ---- Reading another client's content --------------------------------------------------

// Owner changes are read one after another. A request can only reach the owner of the
// moment the server handles it, so a change whose reading is under way when the next one
// comes is read on as long as its requests reached its own owner (an INCR transfer goes on
// whatever the selection does); the request that would reach a later owner is never made,
// and that change is left unrecorded. Of changes that come while another is read, only the
// newest can still be read: it always is.
void X11ClipboardConnection::Worker::handleOwnerChange(
    const xcb_xfixes_selection_notify_event_t *event)
{
    if (event->selection != atom(Clipboard))
        return;
    if (!m_expectedOwners.empty()) {
        // Reports up to the one of our own request are about contents older than ours.
        if (event->owner == m_expectedOwners.front()) {
            m_expectedOwners.pop_front();
            if (event->owner == m_window)
                m_ownTime = event->selection_timestamp;
        }
        return;
    }
    if (event->owner == m_window)
        return;
    const uint32_t sequence = reinterpret_cast<const xcb_generic_event_t *>(event)->full_sequence;
    const bool ownerGone = event->subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER;
    if (m_fetch) {
        if (!m_fetch->supersededAt) {
            m_fetch->supersededAt = sequence;
            m_fetch->replacedAt = SteadyClock::now();
            m_fetch->giveUpAt = std::min(
                m_fetch->giveUpAt,
                *m_fetch->replacedAt + std::chrono::milliseconds(m_limits.replacedTimeLimitMs));
        }
        // The owner being read went away: nothing more comes from it.
        if (ownerGone && !m_nextChange)
            abandonFetch(false);
    }
    // The application that copied is the one in front now, not at the next poll: a quick
    // switch to another window must not lend the copy the other window's name.
    m_nextChange = OwnerChange{event->owner, event->timestamp, frontWindowFacts()};
    if (!m_fetch)
        startNextChange();
}

// Without owner events, a new owner window is a new copy, read as an owner change event's
// would be. A program that copies again from the window that owns the clipboard already
// keeps its owner and is not seen this way.
void X11ClipboardConnection::Worker::lookForOwnerChange()
{
    const auto reply = xcb::reply(m_c, xcb_get_selection_owner_reply,
                                  xcb_get_selection_owner(m_c, atom(Clipboard)));
    if (!reply || reply->owner == m_ownerLookedAt)
        return;
    m_ownerLookedAt = reply->owner;
    if (reply->owner == m_window)
        return;
    m_nextChange = OwnerChange{reply->owner, XCB_CURRENT_TIME, frontWindowFacts()};
    if (!m_fetch)
        startNextChange();
}

std::optional<WindowFacts> X11ClipboardConnection::Worker::frontWindowFacts()
{
    return m_frontWindow ? m_frontWindow->facts() : std::nullopt;
}

void X11ClipboardConnection::Worker::startNextChange()
{
    if (m_fetch || !m_nextChange)
        return;
    OwnerChange change = std::move(*m_nextChange);
    m_nextChange.reset();
    if (change.owner == XCB_WINDOW_NONE) {
        // The owner went away or gave the clipboard up: it is empty now.
        ClipboardSnapshot empty;
        empty.sourceKnown = true;
        empty.source = std::move(change.source);
        m_owner.publishFromWorker(std::move(empty));
        return;
    }
    startFetch(std::move(change));
}

xcb_window_t X11ClipboardConnection::Worker::createReaderWindow()
{
    const xcb_window_t window = xcb_generate_id(m_c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, m_root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return window;
}

// An owner given up in the middle of an INCR transfer still waits to send its next chunk,
// and sends it the moment the property it used is deleted: into whatever a later transfer
// reads there. On a new window no later transfer can meet it, and what it sends to the old
// one fails on its side. Answers to requests given up can only reach the old window too.
void X11ClipboardConnection::Worker::replaceReaderWindow()
{
    xcb_destroy_window(m_c, m_reader);
    m_reader = createReaderWindow();
    m_givenUp.clear();
}

void X11ClipboardConnection::Worker::startFetch(OwnerChange change)
{
    Fetch fetch;
    fetch.owner = change.owner;
    fetch.time = change.time;
    fetch.giveUpAt = SteadyClock::now() + std::chrono::milliseconds(m_limits.copyTimeLimitMs);
    fetch.snapshot.sourceKnown = true;
    fetch.snapshot.source = std::move(change.source);
    m_fetch = std::move(fetch);
    ask(atom(Targets));
}

// A property of our window that no request given up may still answer in.
xcb_atom_t X11ClipboardConnection::Worker::freeProperty()
{
    for (int i = 0; i < transferPropertyCount; ++i) {
        const xcb_atom_t property = atom(AtomId(Transfer0 + m_nextProperty));
        m_nextProperty = (m_nextProperty + 1) % transferPropertyCount;
        const bool inUse = std::any_of(m_givenUp.begin(), m_givenUp.end(),
                                       [&](const GivenUp &g) { return g.property == property; });
        if (!inUse)
            return property;
    }
    return atom(Transfer0); // not reached: fewer are ever given up than there are
}

void X11ClipboardConnection::Worker::ask(xcb_atom_t target)
{
    Fetch &f = *m_fetch;
    f.target = target;
    f.property = freeProperty();
    f.asked.push_back(target);
    f.answered = false;
    f.incr = false;
    f.incrData = QByteArray();
    f.incrBeyond.clear();
    f.incrSize = 0;
    f.deadline = SteadyClock::now() + std::chrono::milliseconds(m_limits.stallTimeoutMs);
    xcb_delete_property(m_c, m_reader, f.property);
    f.sequence =
        xcb_convert_selection(m_c, m_reader, atom(Clipboard), target, f.property, f.time).sequence;
}

bool X11ClipboardConnection::Worker::offers(xcb_atom_t target) const
{
    return std::find(m_fetch->offered.begin(), m_fetch->offered.end(), target) !=
           m_fetch->offered.end();
}

// The targets are read one after another in pasteboardReadOrder, the order in which the
// classifier looks at the types, each step only while the ones before it decided nothing:
// file lists first (a copy of files is final), then an image (PNG, else TIFF), then the
// text. The URL type comes with the file lists, from the same targets.
std::optional<xcb_atom_t> X11ClipboardConnection::Worker::nextTarget() const
{
    if (m_fetch->concealed)
        return std::nullopt;
    for (const PasteboardReadStep &step : pasteboardReadOrder) {
        if (!readsStep(step, m_fetch->snapshot.types))
            continue;
        if (holds(step.type)) {
            if (step.isFinal)
                return std::nullopt;
            continue;
        }
        for (const xcb_atom_t target : targetsFor(step.type)) {
            if (std::find(m_fetch->asked.begin(), m_fetch->asked.end(), target) ==
                m_fetch->asked.end())
                return target;
        }
    }
    return std::nullopt;
}

bool X11ClipboardConnection::Worker::holds(const QString &type) const
{
    const ClipboardSnapshot &snapshot = m_fetch->snapshot;
    if (type == PasteboardType::fileUrl)
        return !snapshot.files.isEmpty();
    if (type == PasteboardType::url)
        return !m_fetch->listedLinks.isEmpty();
    if (type == PasteboardType::string)
        return snapshot.text.has_value();
    return std::any_of(snapshot.data.begin(), snapshot.data.end(),
                       [&](const auto &part) { return part.first == type; });
}

std::vector<xcb_atom_t> X11ClipboardConnection::Worker::targetsFor(const QString &type) const
{
    std::vector<xcb_atom_t> targets;
    const auto addIfOffered = [&](xcb_atom_t target) {
        if (offers(target))
            targets.push_back(target);
    };
    if (type == PasteboardType::fileUrl || type == PasteboardType::url) {
        // A URI list holds files and web addresses alike; a browser's own URL target is
        // read only when it offers no URI list.
        addIfOffered(atom(UriList));
        if (type == PasteboardType::fileUrl)
            addIfOffered(atom(GnomeCopiedFiles));
        if (!offers(atom(UriList)))
            addIfOffered(atom(MozUrl));
    } else if (type == PasteboardType::png) {
        addIfOffered(atom(ImagePng));
    } else if (type == PasteboardType::tiff) {
        addIfOffered(atom(ImageTiff));
    } else if (type == PasteboardType::string) {
        // Only the best text target is read; the others carry the same text.
        for (const xcb_atom_t text : {atom(Utf8String), atom(TextPlainUtf8), atom(TextPlain),
                                      xcb_atom_t(XCB_ATOM_STRING)}) {
            if (offers(text)) {
                targets.push_back(text);
                break;
            }
        }
    }
    return targets;
}

void X11ClipboardConnection::Worker::askNext()
{
    const std::optional<xcb_atom_t> next = nextTarget();
    if (!next) {
        finishFetch();
        return;
    }
    if (m_fetch->supersededAt) {
        // Another program owns the clipboard now: the request would reach it, not the
        // owner being read. Half a content is never recorded.
        abandonFetch(false);
        return;
    }
    ask(*next);
}

// The answer to a request we gave up on: it ends nothing, and its data is dropped.
bool X11ClipboardConnection::Worker::isLateAnswer(const xcb_selection_notify_event_t *event)
{
    const auto now = SteadyClock::now();
    while (!m_givenUp.empty() && m_givenUp.front().forgetAt <= now)
        m_givenUp.pop_front();
    // A refusal names no property: it is told by its target and time (an owner that does
    // not repeat the time it was asked with matches any), the oldest first, since an owner
    // answers in the order it was asked.
    const bool timeOfNoRequest = !m_fetch || event->time != m_fetch->time;
    const auto late = std::find_if(m_givenUp.begin(), m_givenUp.end(), [&](const GivenUp &g) {
        return g.target == event->target &&
               (event->property == XCB_ATOM_NONE ? g.time == event->time || timeOfNoRequest
                                                 : g.property == event->property);
    });
    if (late == m_givenUp.end())
        return false;
    if (event->property != XCB_ATOM_NONE)
        xcb_delete_property(m_c, m_reader, event->property);
    m_givenUp.erase(late);
    return true;
}

void X11ClipboardConnection::Worker::handleSelectionNotify(
    const xcb_selection_notify_event_t *event)
{
    if (event->requestor != m_reader || event->selection != atom(Clipboard))
        return;
    if (isLateAnswer(event))
        return;
    if (!m_fetch || m_fetch->answered || event->target != m_fetch->target ||
        (event->property != XCB_ATOM_NONE && event->property != m_fetch->property))
        return;
    m_fetch->answered = true;
    if (m_fetch->supersededAt && !handledBefore(m_fetch->sequence, *m_fetch->supersededAt)) {
        // The server handled the request after the clipboard changed hands: the answer is
        // the new owner's, not this content's.
        if (event->property != XCB_ATOM_NONE)
            xcb_delete_property(m_c, m_reader, event->property);
        abandonFetch(false);
        return;
    }
    if (event->property == XCB_ATOM_NONE) {
        // The owner could not give this target after all. Without TARGETS there is nothing
        // to ask for; a refused data target is simply missing.
        if (m_fetch->target == atom(Targets))
            finishFetch();
        else
            askNext();
        return;
    }
    // First the size: a transfer above the limit is never read.
    const auto head =
        xcb::reply(m_c, xcb_get_property_reply,
                   xcb_get_property(m_c, false, m_reader, m_fetch->property, XCB_ATOM_ANY, 0, 1));
    if (!head) {
        abandonFetch(true);
        return;
    }
    if (head->type == atom(Incr)) {
        quint32 announced = 0;
        if (xcb_get_property_value_length(head.get()) >= 4)
            std::memcpy(&announced, xcb_get_property_value(head.get()), 4);
        if (qint64(announced) > m_limits.maxTransferBytes) {
            xcb_delete_property(m_c, m_reader, m_fetch->property);
            abandonFetch(true);
            return;
        }
        m_fetch->incr = true;
        // Room for the announced size is made up front, so that the data is never moved
        // while it grows. It is only the owner's word, but unused room costs no memory.
        m_fetch->incrData.reserve(qsizetype(announced));
        const auto now = SteadyClock::now();
        m_fetch->deadline = now + std::chrono::milliseconds(m_limits.stallTimeoutMs);
        m_fetch->incrStarted = now;
        m_fetch->rateCheckAt = now + rateWindow;
        m_fetch->incrSizeAtRateCheck = 0;
        m_fetch->incrAnnounced = announced;
        // Deleting the property asks the owner for the first chunk.
        xcb_delete_property(m_c, m_reader, m_fetch->property);
        return;
    }
    // TARGETS too is read whole, within the same limit: a hint that the copy is a secret
    // may come last in a long list.
    const qint64 size = qint64(xcb_get_property_value_length(head.get())) + head->bytes_after;
    if (size > m_limits.maxTransferBytes) {
        xcb_delete_property(m_c, m_reader, m_fetch->property);
        abandonFetch(true);
        return;
    }
    const auto whole = xcb::reply(m_c, xcb_get_property_reply,
                                  xcb_get_property(m_c, true, m_reader, m_fetch->property,
                                                   XCB_ATOM_ANY, 0, uint32_t((size + 3) / 4)));
    if (!whole || whole->bytes_after > 0) {
        // Changed while it was read: not the whole of it.
        xcb_delete_property(m_c, m_reader, m_fetch->property);
        abandonFetch(true);
        return;
    }
    const int length = xcb_get_property_value_length(whole.get());
    received(QByteArray(static_cast<const char *>(xcb_get_property_value(whole.get())), length));
}

void X11ClipboardConnection::Worker::handlePropertyNotify(const xcb_property_notify_event_t *event)
{
    if (event->window == m_reader) {
        if (!m_fetch || !m_fetch->incr || event->atom != m_fetch->property ||
            event->state != XCB_PROPERTY_NEW_VALUE)
            return;
        const qint64 room = m_limits.maxTransferBytes - m_fetch->incrSize;
        const auto chunk =
            xcb::reply(m_c, xcb_get_property_reply,
                       xcb_get_property(m_c, true, m_reader, m_fetch->property, XCB_ATOM_ANY, 0,
                                        uint32_t(std::min<qint64>(room / 4 + 1, 0x3fffffff))));
        if (!chunk) {
            abandonFetch(true);
            return;
        }
        const int length = xcb_get_property_value_length(chunk.get());
        if (chunk->bytes_after > 0 || length > room) {
            // More than the limit: given up without reading the rest.
            xcb_delete_property(m_c, m_reader, m_fetch->property);
            abandonFetch(true);
            return;
        }
        Fetch &f = *m_fetch;
        if (length == 0) {
            QByteArray whole = std::exchange(f.incrData, QByteArray());
            if (!f.incrBeyond.empty()) {
                QByteArray joined;
                joined.reserve(qsizetype(f.incrSize));
                joined.append(std::exchange(whole, QByteArray()));
                for (QByteArray &piece : f.incrBeyond)
                    joined.append(std::exchange(piece, QByteArray()));
                f.incrBeyond.clear();
                whole = std::move(joined);
            }
            received(std::move(whole));
            return;
        }
        const char *bytes = static_cast<const char *>(xcb_get_property_value(chunk.get()));
        if (f.incrBeyond.empty() && f.incrData.size() + length <= f.incrData.capacity())
            f.incrData.append(bytes, length);
        else
            f.incrBeyond.emplace_back(bytes, length);
        f.incrSize += length;
        m_fetch->deadline = SteadyClock::now() + std::chrono::milliseconds(m_limits.stallTimeoutMs);
        return;
    }
    // A reader of our content took the last chunk: the next one follows.
    if (event->state != XCB_PROPERTY_DELETE)
        return;
    for (auto it = m_outgoing.begin(); it != m_outgoing.end(); ++it) {
        if (it->requestor == event->window && it->property == event->atom) {
            const bool finished = it->offset > it->bytes.size();
            if (finished) {
                const xcb_window_t requestor = it->requestor;
                m_outgoing.erase(it);
                stopWatching(requestor);
            } else {
                sendChunk(*it);
            }
            return;
        }
    }
}

void X11ClipboardConnection::Worker::received(QByteArray bytes)
{
    Fetch &f = *m_fetch;
    const xcb_atom_t target = f.target;
    f.incr = false;
    if (target == atom(Targets)) {
        const qsizetype count = bytes.size() / 4;
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(bytes.constData());
        f.offered.assign(atoms, atoms + count);
        QStringList types;
        for (const xcb_atom_t offered : f.offered) {
            const QString *type = nullptr;
            if (offered == atom(Utf8String) || offered == atom(TextPlainUtf8) ||
                offered == atom(TextPlain) || offered == XCB_ATOM_STRING)
                type = &PasteboardType::string;
            else if (offered == atom(ImagePng))
                type = &PasteboardType::png;
            else if (offered == atom(ImageTiff))
                type = &PasteboardType::tiff;
            else if (offered == atom(ImageJpeg))
                type = &PasteboardType::jpeg;
            else if (offered == atom(ImageHeic))
                type = &PasteboardType::heic;
            else if (offered == atom(PasswordHint) || offered == atom(ConcealedMarker))
                type = &PasteboardType::concealed;
            else if (offered == atom(AutoGeneratedMarker))
                type = &PasteboardType::autoGenerated;
            if (type && !types.contains(*type))
                types.append(*type);
        }
        // An office suite's copy of cells offers a picture of them beside their text.
        const bool picture =
            types.contains(PasteboardType::png) || types.contains(PasteboardType::tiff);
        if (picture && types.contains(PasteboardType::string) && offersOfficeTarget(f.offered))
            types.append(PasteboardType::officeDocument);
        // A concealed copy is known by its targets alone; its data is never asked for.
        f.concealed = types.contains(PasteboardType::concealed) ||
                      types.contains(PasteboardType::autoGenerated);
        f.snapshot.types = std::move(types);
    } else if (target == atom(UriList) || target == atom(MozUrl)) {
        const ClipboardTargets::UriList list = target == atom(UriList)
                                                   ? ClipboardTargets::parseUriList(bytes)
                                                   : ClipboardTargets::parseMozUrl(bytes);
        f.snapshot.files += list.files;
        f.listedLinks += list.links;
    } else if (target == atom(GnomeCopiedFiles)) {
        f.snapshot.files += ClipboardTargets::parseGnomeCopiedFiles(bytes);
    } else if (target == atom(ImagePng)) {
        f.snapshot.data.emplace_back(PasteboardType::png, std::move(bytes));
    } else if (target == atom(ImageTiff)) {
        f.snapshot.data.emplace_back(PasteboardType::tiff, std::move(bytes));
    } else {
        f.snapshot.text =
            ClipboardTargets::receivedText(std::move(bytes), target == XCB_ATOM_STRING);
    }
    askNext();
}

void X11ClipboardConnection::Worker::finishFetch()
{
    Fetch f = std::move(*m_fetch);
    m_fetch.reset();
    ClipboardSnapshot &s = f.snapshot;
    // A list of files is files; a link is one web address and nothing else.
    if (!s.files.isEmpty()) {
        s.types.append(PasteboardType::fileUrl);
    } else if (f.listedLinks.size() == 1) {
        s.link = f.listedLinks.front();
        s.types.append(PasteboardType::url);
    }
    m_owner.publishFromWorker(std::move(s));
    startNextChange();
}

// A transfer that broke (the owner stalled, died, sent too slowly or more than we take)
// leaves nothing of itself: the change is published empty, so that nothing of it is recorded.
void X11ClipboardConnection::Worker::abandonFetch(bool publishEmpty)
{
    if (!m_fetch)
        return;
    if (m_fetch->incr) {
        replaceReaderWindow();
    } else if (!m_fetch->answered) {
        // Its answer, or the rest of it, may still come: it must not be taken for another's.
        if (m_givenUp.size() >= maxGivenUp)
            m_givenUp.pop_front();
        m_givenUp.push_back({m_fetch->target, m_fetch->property, m_fetch->time,
                             SteadyClock::now() + givenUpMemory});
    }
    ClipboardSnapshot empty;
    empty.sourceKnown = true;
    empty.source = std::move(m_fetch->snapshot.source);
    m_fetch.reset();
    if (publishEmpty && !m_nextChange)
        m_owner.publishFromWorker(std::move(empty));
    startNextChange();
}

void X11ClipboardConnection::Worker::handleTimeouts()
{
    const auto now = SteadyClock::now();
    if (m_fetch && (now >= m_fetch->deadline || now >= m_fetch->giveUpAt || isTooSlow(now)))
        abandonFetch(true);
    for (auto it = m_outgoing.begin(); it != m_outgoing.end();) {
        if (now >= it->deadline) {
            const xcb_window_t requestor = it->requestor;
            it = m_outgoing.erase(it);
            stopWatching(requestor);
        } else {
            ++it;
        }
    }
}

bool X11ClipboardConnection::Worker::isTooSlow(SteadyClock::time_point now)
{
    Fetch &f = *m_fetch;
    if (!f.incr || now < f.rateCheckAt)
        return false;
    const qint64 bytes = f.incrSize - f.incrSizeAtRateCheck;
    const double seconds =
        std::chrono::duration<double>(now - (f.rateCheckAt - rateWindow)).count();
    const double rate = double(bytes) / std::max(seconds, 0.001);
    const bool started = now - f.incrStarted >= std::chrono::milliseconds(m_limits.slowStartMs);
    if ((started || f.replacedAt) && rate < double(m_limits.minBytesPerSecond))
        return true;
    // A copy that is no longer the clipboard is read on only while it can be done in the time
    // it has left, at the rate it keeps: there is no point in waiting for one that cannot.
    const qint64 left = f.incrAnnounced - f.incrSize;
    if (f.replacedAt && left > 0 && rate > 0 &&
        now + std::chrono::duration_cast<SteadyClock::duration>(
                  std::chrono::duration<double>(double(left) / rate)) >
            f.giveUpAt)
        return true;
    f.rateCheckAt = now + rateWindow;
    f.incrSizeAtRateCheck = f.incrSize;
    return false;
}

int X11ClipboardConnection::Worker::msUntilNextDeadline() const
{
    std::optional<SteadyClock::time_point> next;
    if (m_fetch) {
        next = std::min(m_fetch->deadline, m_fetch->giveUpAt);
        if (m_fetch->incr)
            next = std::min(*next, m_fetch->rateCheckAt);
    }
    for (const Outgoing &transfer : m_outgoing)
        if (!next || transfer.deadline < *next)
            next = transfer.deadline;
    if (!next)
        return -1;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(*next - SteadyClock::now()).count();
    return int(std::clamp<qint64>(ms + 1, 0, 60000));
}

// ---- Our own content -------------------------------------------------------------------

void X11ClipboardConnection::Worker::takeSelection(OwnRequest &request)
{
    {
        std::lock_guard lock(m_owner.m_mutex);
        m_owner.m_deferred.reset(); // read before our write was made: older than it
    }
    m_nextChange.reset(); // older than our write, and its owner has lost the clipboard
    abandonFetch(false);
    if (request.abandoned) {
        request.result.set_value(false);
        return;
    }
    std::vector<Served> served;
    served.reserve(request.targets.size());
    for (OfferedTarget &offered : request.targets) {
        const xcb_atom_t target = internAtom(offered.name);
        const xcb_atom_t type = internAtom(offered.type);
        if (target != XCB_ATOM_NONE && type != XCB_ATOM_NONE)
            served.push_back({target, type, std::move(offered.bytes)});
    }
    xcb_set_selection_owner(m_c, m_window, atom(Clipboard), XCB_CURRENT_TIME);
    const auto owner = xcb::reply(m_c, xcb_get_selection_owner_reply,
                                  xcb_get_selection_owner(m_c, atom(Clipboard)));
    const bool owned = owner && owner->owner == m_window;
    if (owned) {
        m_served = std::move(served);
        m_owning = true;
        if (m_ownerEvents)
            m_expectedOwners.push_back(m_window);
    }
    request.result.set_value(owned);
}

void X11ClipboardConnection::Worker::clearSelection()
{
    {
        std::lock_guard lock(m_owner.m_mutex);
        m_owner.m_deferred.reset();
        --m_owner.m_pendingOwnChanges;
    }
    m_nextChange.reset();
    abandonFetch(false);
    m_served.clear();
    m_owning = false;
    // An empty clipboard has no owner.
    xcb_set_selection_owner(m_c, XCB_WINDOW_NONE, atom(Clipboard), XCB_CURRENT_TIME);
    if (m_ownerEvents)
        m_expectedOwners.push_back(XCB_WINDOW_NONE);
}

void X11ClipboardConnection::Worker::handleSelectionRequest(
    const xcb_selection_request_event_t *event)
{
    xcb_selection_notify_event_t notify;
    std::memset(&notify, 0, sizeof notify);
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = event->time;
    notify.requestor = event->requestor;
    notify.selection = event->selection;
    notify.target = event->target;
    notify.property = XCB_ATOM_NONE;
    // Clients from before ICCCM 2 name no property: the target's name serves.
    const xcb_atom_t property = event->property != XCB_ATOM_NONE ? event->property : event->target;
    if (event->owner == m_window && event->selection == atom(Clipboard) && m_owning &&
        convert(event->requestor, event->target, property, true))
        notify.property = property;
    xcb_send_event(m_c, false, event->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&notify));
}

bool X11ClipboardConnection::Worker::convert(xcb_window_t requestor, xcb_atom_t target,
                                             xcb_atom_t property, bool allowIncr)
{
    if (target == atom(Targets)) {
        std::vector<xcb_atom_t> targets{atom(Targets), atom(Multiple), atom(Timestamp)};
        for (const Served &served : m_served)
            targets.push_back(served.target);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(targets.size()), targets.data());
        return true;
    }
    if (target == atom(Timestamp)) {
        const uint32_t time = m_ownTime;
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32,
                            1, &time);
        return true;
    }
    if (target == atom(Multiple)) {
        if (!allowIncr)
            return false;
        // The requestor lists (target, property) pairs; a pair we cannot serve gets None.
        const auto pairs =
            xcb::reply(m_c, xcb_get_property_reply,
                       xcb_get_property(m_c, false, requestor, property, XCB_ATOM_ANY, 0, 1024));
        if (!pairs || pairs->format != 32)
            return false;
        const int count = xcb_get_property_value_length(pairs.get()) / 4;
        std::vector<xcb_atom_t> list(
            static_cast<const xcb_atom_t *>(xcb_get_property_value(pairs.get())),
            static_cast<const xcb_atom_t *>(xcb_get_property_value(pairs.get())) + count);
        for (size_t i = 0; i + 1 < list.size(); i += 2) {
            if (list[i] == atom(Multiple) || list[i + 1] == XCB_ATOM_NONE ||
                !convert(requestor, list[i], list[i + 1], false))
                list[i + 1] = XCB_ATOM_NONE;
        }
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, atom(AtomPair), 32,
                            uint32_t(list.size()), list.data());
        return true;
    }
    const auto served = std::find_if(m_served.begin(), m_served.end(),
                                     [&](const Served &s) { return s.target == target; });
    if (served == m_served.end())
        return false;
    if (served->bytes.size() <= m_chunkBytes) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, served->type, 8,
                            uint32_t(served->bytes.size()), served->bytes.constData());
        return true;
    }
    if (!allowIncr)
        return false;
    // Too large for one request: INCR. The reader deletes the property for each chunk.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_c, requestor, XCB_CW_EVENT_MASK, &events);
    const uint32_t size = uint32_t(std::min<qint64>(served->bytes.size(), 0xffffffff));
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, atom(Incr), 32, 1, &size);
    m_outgoing.push_back(
        {requestor, property, served->type, served->bytes, 0,
         SteadyClock::now() + std::chrono::milliseconds(m_limits.requestorTimeoutMs)});
    return true;
}

void X11ClipboardConnection::Worker::sendChunk(Outgoing &transfer)
{
    const qint64 length = std::min<qint64>(m_chunkBytes, transfer.bytes.size() - transfer.offset);
    // The last chunk is empty: it tells the reader that the data is complete.
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property,
                        transfer.type, 8, uint32_t(length),
                        transfer.bytes.constData() + transfer.offset);
    transfer.offset += length == 0 ? 1 : length;
    transfer.deadline = SteadyClock::now() + std::chrono::milliseconds(m_limits.requestorTimeoutMs);
}

void X11ClipboardConnection::Worker::stopWatching(xcb_window_t requestor)
{
    const bool stillUsed = std::any_of(m_outgoing.begin(), m_outgoing.end(),
                                       [&](const Outgoing &o) { return o.requestor == requestor; });
    if (stillUsed)
        return;
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_c, requestor, XCB_CW_EVENT_MASK, &none);
}

// ---- The connection, as the GUI thread sees it ----------------------------------------

X11ClipboardConnection::X11ClipboardConnection(bool connectToDisplay, Limits limits,
                                               Listener onPublished, Listener onDisplayLost)
    : m_onPublished(std::move(onPublished))
    , m_current(std::make_shared<ClipboardSnapshot>())
    , m_maxKeptBytes(limits.maxTransferBytes)
{
    if (!connectToDisplay)
        return;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    auto worker = std::make_unique<Worker>(*this, connection, limits, std::move(onDisplayLost));
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0 || !worker->start()) {
        xcb_disconnect(connection);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
        m_wakeFd = -1;
        return;
    }
    m_connection = connection;
    m_ownerEvents = worker->hasOwnerEvents();
    m_worker = std::move(worker);
    m_thread = std::thread([this] { m_worker->run(); });
    // Named so that top -H and a debugger tell the clipboard reader from the others; named
    // from here, so the name is there as soon as the connection is.
    pthread_setname_np(m_thread.native_handle(), "tolvi-xclip");
    // Qt ends the process with exit() when the display goes away: no thread of ours may
    // still run while the program's statics are destroyed.
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit([] { X11ClipboardConnection::stopAll(); }); });
    std::lock_guard lock(liveMutex);
    liveConnections.insert(this);
}

X11ClipboardConnection::~X11ClipboardConnection()
{
    {
        std::lock_guard lock(liveMutex);
        liveConnections.erase(this);
    }
    stop();
    m_worker.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void X11ClipboardConnection::stop()
{
    if (!m_thread.joinable())
        return;
    push({Command::Kind::stop, nullptr});
    m_thread.join();
}

void X11ClipboardConnection::stopAll()
{
    std::lock_guard lock(liveMutex);
    for (X11ClipboardConnection *connection : liveConnections)
        connection->stop();
}

void X11ClipboardConnection::lookForOwnerChange()
{
    if (m_connection && !m_ownerEvents)
        push({Command::Kind::look, nullptr});
}

void X11ClipboardConnection::push(Command command)
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

std::shared_ptr<const ClipboardSnapshot> X11ClipboardConnection::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

void X11ClipboardConnection::publishLocked(ClipboardSnapshot snapshot)
{
    snapshot.changeCount = m_publishedCount.load(std::memory_order_relaxed) + 1;
    m_current = std::make_shared<const ClipboardSnapshot>(std::move(snapshot));
    m_publishedCount.store(m_current->changeCount, std::memory_order_release);
    if (!m_keepChanges)
        return;
    m_kept.push_back(m_current);
    // Bounded: contents that wait beside the newest hold no more than one transfer's worth.
    qint64 waiting = 0;
    for (size_t i = 0; i + 1 < m_kept.size(); ++i)
        waiting += snapshotBytes(*m_kept[i]);
    while (m_kept.size() > maxKeptChanges || (m_kept.size() > 1 && waiting > m_maxKeptBytes)) {
        waiting -= snapshotBytes(*m_kept.front());
        m_kept.pop_front();
        qWarning("Tolvi: more was copied at once than it can hold; the oldest copy is skipped");
    }
}

void X11ClipboardConnection::keepChanges()
{
    std::lock_guard lock(m_mutex);
    m_keepChanges = true;
}

std::shared_ptr<const ClipboardSnapshot> X11ClipboardConnection::takeChange()
{
    std::lock_guard lock(m_mutex);
    if (m_kept.empty())
        return nullptr;
    std::shared_ptr<const ClipboardSnapshot> oldest = std::move(m_kept.front());
    m_kept.pop_front();
    return oldest;
}

void X11ClipboardConnection::publishFromWorker(ClipboardSnapshot snapshot)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_pendingOwnChanges > 0) {
            m_deferred = std::move(snapshot);
            return;
        }
        publishLocked(std::move(snapshot));
    }
    if (m_onPublished)
        m_onPublished();
}

bool X11ClipboardConnection::own(std::vector<OfferedTarget> targets, ClipboardSnapshot content)
{
    if (!m_connection) {
        {
            std::lock_guard lock(m_mutex);
            publishLocked(std::move(content));
        }
        if (m_onPublished)
            m_onPublished();
        return true;
    }
    auto request = std::make_shared<OwnRequest>();
    request->targets = std::move(targets);
    std::future<bool> result = request->result.get_future();
    bool clearedBefore = false;
    {
        std::lock_guard lock(m_mutex);
        ++m_pendingOwnChanges;
        if (m_clearPending) {
            // The clear that came just before is made good by this write.
            m_clearPending = false;
            --m_pendingOwnChanges;
            clearedBefore = true;
        }
        m_commands.push_back({Command::Kind::own, request});
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    bool owned = false;
    if (result.wait_for(ownTimeout) == std::future_status::ready)
        owned = result.get();
    else
        request->abandoned = true;
    bool deferredPublished = false;
    {
        std::lock_guard lock(m_mutex);
        if (owned)
            publishLocked(std::move(content));
        if (--m_pendingOwnChanges == 0 && m_deferred) {
            // Another client copied after our write: its content is the newest.
            publishLocked(std::move(*m_deferred));
            m_deferred.reset();
            deferredPublished = true;
        }
    }
    // Our own write is a change like any other: the monitor that waits for changes hears
    // of it as of another client's.
    if ((owned || deferredPublished) && m_onPublished)
        m_onPublished();
    if (!owned && clearedBefore) {
        // A write that failed after a clear leaves the clipboard empty.
        {
            std::lock_guard lock(m_mutex);
            m_clearPending = true;
            ++m_pendingOwnChanges;
        }
        releaseSelection();
    }
    return owned;
}

qint64 X11ClipboardConnection::publishCleared()
{
    qint64 changeCount = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_connection && !m_clearPending) {
            m_clearPending = true;
            ++m_pendingOwnChanges;
        }
        publishLocked(ClipboardSnapshot());
        changeCount = m_current->changeCount;
    }
    if (m_onPublished)
        m_onPublished();
    return changeCount;
}

void X11ClipboardConnection::releaseSelection()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_clearPending)
            return;
        m_clearPending = false;
        m_commands.push_back({Command::Kind::clear, nullptr});
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

} // namespace tolvi
