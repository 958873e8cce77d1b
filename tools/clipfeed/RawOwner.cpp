/*
 * Runs a test clipboard owner over raw X protocol. It takes CLIPBOARD with an input-only window,
 * prints "ready", then answers selection requests until the deadline, an error, or loss of the
 * selection. Requests get the TARGETS list, a part's bytes directly, or the bytes through INCR. In
 * INCR, each deletion of the requestor's property, seen as a PropertyNotify, triggers sendChunk
 * for the matching entry in transfers. The non-normal modes misbehave on purpose: they ignore
 * requests, stall, repeat without end, or exit mid-transfer. The function returns 3 when setup
 * fails, 1 on a broken connection, and 0 otherwise.
 */
#include "RawOwner.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <vector>

namespace {

// With only_if_exists set to 0, the server creates a missing atom. A failed reply yields
// XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t *c, const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Returns an empty name when the query fails; used only to print logged requests.
QByteArray atomName(xcb_connection_t *c, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t *reply =
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    if (!reply)
        return {};
    const QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

// One INCR transfer in progress, keyed by requestor window and property. offset is the next byte
// to send, and chunksSent counts every property write, including the final empty one.
struct Transfer
{
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    QByteArray bytes;
    qint64 offset = 0;
    int chunksSent = 0;
};

} // namespace

int runRawOwner(const QList<QPair<QByteArray, QByteArray>> &parts, const RawOwnerOptions &options)
{
    using Mode = RawOwnerOptions::Mode;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "clipfeed: no display\n");
        return 3;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // Property-change events on this window are needed to read a server timestamp below.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targetsAtom = intern(c, "TARGETS");
    const xcb_atom_t incr = intern(c, "INCR");

    std::map<xcb_atom_t, QByteArray> data;
    // TARGETS comes first, then extraTargets junk names with no data, then the parts. A part name
    // given twice appears twice in the list, and the later bytes win.
    std::vector<xcb_atom_t> offered{targetsAtom};
    for (int i = 0; i < options.extraTargets; ++i)
        offered.push_back(intern(c, "application/x-clipfeed-junk-" + QByteArray::number(i)));
    for (const auto &[name, bytes] : parts) {
        const xcb_atom_t atom = intern(c, name);
        data[atom] = bytes;
        offered.push_back(atom);
    }

    // One server time for every claim, as a compositor handing a copy over does.
    xcb_timestamp_t now = XCB_CURRENT_TIME;
    if (options.claims > 1) {
        // Appending zero bytes to the window's own WM_NAME makes the server send a PropertyNotify
        // carrying its current time. Events that arrive before it are discarded.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            0, "");
        xcb_flush(c);
        while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
            const bool stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (stamped)
                now = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            std::free(event);
            if (stamped)
                break;
        }
    }
    // The clipboard is claimed at least once even when claims is 0 or negative. Repeated claims
    // all use the same timestamp.
    for (int claim = 0; claim < std::max(1, options.claims); ++claim)
        xcb_set_selection_owner(c, window, clipboard, now);
    // A round trip confirms the claim took effect before "ready" is announced on stdout.
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owned = owner && owner->owner == window;
    std::free(owner);
    if (!owned) {
        std::fprintf(stderr, "clipfeed: could not take the clipboard\n");
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<Transfer> transfers;
    // Returns whether the transfer stays in the list; false makes the caller erase it.
    const auto sendChunk = [&](Transfer &t) {
        if (options.mode == Mode::endlessIncr) {
            // Never the closing empty chunk: the same data, again and again.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8,
                                uint32_t(t.bytes.size()), t.bytes.constData());
            ++t.chunksSent;
            return true;
        }
        // The first deletion sends one chunk. At the second, stallIncr writes nothing and the
        // transfer is dropped, while dieMidIncr exits the process with status 0.
        if ((options.mode == Mode::stallIncr || options.mode == Mode::dieMidIncr) &&
            t.chunksSent == 1) {
            if (options.mode == Mode::dieMidIncr) {
                std::printf("dying\n");
                std::fflush(stdout);
                std::_Exit(0);
            }
            return false; // stalls
        }
        // With chunkBytes 4 and 10 bytes, the writes are 4, 4, 2 and then 0. The empty write ends
        // the INCR transfer and returns false.
        const qint64 length = std::min<qint64>(options.chunkBytes, t.bytes.size() - t.offset);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8,
                            uint32_t(length), t.bytes.constData() + t.offset);
        ++t.chunksSent;
        t.offset += length;
        return length > 0;
    };

    bool owning = true;
    const int fd = xcb_get_file_descriptor(c);
    // Fractional seconds are kept: 1.5 becomes a deadline 1500 ms from now.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(qint64(options.seconds * 1000));
    for (;;) {
        // Flushes at the top of each turn, so requests queued while handling the last event reach
        // the server before any wait.
        xcb_flush(c);
        // Transfers under way are finished after the selection went to another program.
        if (!owning && transfers.empty())
            return 0;
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        // With no event queued, the loop waits on the socket for at most the time left, then
        // checks again.
        if (!event) {
            if (xcb_connection_has_error(c))
                return 1;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return 0;
            pollfd pfd{fd, POLLIN, 0};
            ::poll(&pfd, 1, int(left));
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        // In normal mode, losing the selection only stops new work and lets running transfers
        // finish. The other modes exit at once.
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            owning = false;
            if (options.mode != Mode::normal)
                return 0;
            continue;
        }
        // Silent mode never answers, so the requestor gets no SelectionNotify.
        if (type == XCB_SELECTION_REQUEST && options.mode != Mode::silent) {
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            if (options.logRequests) {
                std::printf("request %s\n", atomName(c, request->target).constData());
                std::fflush(stdout);
            }
            xcb_selection_notify_event_t notify;
            // Zeroing leaves unused fields and padding defined before the event is sent as raw
            // bytes.
            std::memset(&notify, 0, sizeof notify);
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = request->property;
            if (request->target == targetsAtom) {
                // TARGETS is answered as a list of 32-bit atoms.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    XCB_ATOM_ATOM, 32, uint32_t(offered.size()), offered.data());
            } else if (const auto it = data.find(request->target); it != data.end()) {
                const QByteArray &bytes = it->second;
                // Every mode except normal uses INCR. In normal mode, INCR is used only when a
                // part exceeds chunkBytes, for example 10000 bytes with chunkBytes 4096.
                const bool useIncr =
                    options.mode != Mode::normal || bytes.size() > options.chunkBytes;
                if (!useIncr) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, request->target, 8,
                                        uint32_t(bytes.size()), bytes.constData());
                } else {
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    // Selects property changes on the requestor's window for this connection, so
                    // its deletions come back here as PropertyNotify.
                    xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &events);
                    // An endless sender sends far more than this.
                    const uint32_t announced = uint32_t(bytes.size());
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, incr, 32, 1, &announced);
                    transfers.push_back(
                        {request->requestor, request->property, request->target, bytes});
                }
            } else {
                // An unknown target, including the junk ones, is refused with property None.
                notify.property = XCB_ATOM_NONE;
            }
            // Every answered request, whether accepted or refused, gets exactly one
            // SelectionNotify.
            xcb_send_event(c, false, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&notify));
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto *property = reinterpret_cast<xcb_property_notify_event_t *>(event);
            // Only deletions drive a transfer, because a requestor deletes the property to ask for
            // the next chunk. At most one matching transfer advances per event.
            if (property->state == XCB_PROPERTY_DELETE) {
                for (auto it = transfers.begin(); it != transfers.end(); ++it) {
                    if (it->requestor == property->window && it->property == property->atom) {
                        if (!sendChunk(*it))
                            transfers.erase(it);
                        break;
                    }
                }
            }
        }
        // Every event is freed here except SelectionClear, which freed its event before leaving
        // the turn.
        std::free(event);
    }
}
