// The clipboard connection against owners and readers that misbehave or move a lot of
// data: every transfer ends in bounded time and memory, a broken one leaves nothing, the
// next copy is read as usual, and the GUI thread never waits on any of it.

#include "platform/x11/X11Pasteboard.h"

#include "X11ClientProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <xcb/xcb.h>

using namespace tolvi;
using namespace tolvi::test;

namespace {

constexpr qint64 transferLimit = 4 << 20;

// Measures the longest pause between ticks of a 5 ms timer on the GUI thread.
class GuiTicker
{
public:
    GuiTicker()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 longestPauseMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

// Another client asking for our content straight on xcb, so that it can ask for what no
// command-line tool asks for (MULTIPLE).
class Requestor
{
public:
    Requestor() : m_c(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    ~Requestor() { xcb_disconnect(m_c); }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }
    void setAtoms(xcb_atom_t property, xcb_atom_t type, const std::vector<xcb_atom_t> &atoms)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, property, type, 32,
                            uint32_t(atoms.size()), atoms.data());
    }
    // The property the owner answered in, or none; the GUI thread is not run meanwhile.
    xcb_atom_t convert(xcb_atom_t target, xcb_atom_t property)
    {
        xcb_convert_selection(m_c, m_window, atom("CLIPBOARD"), target, property, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 3000) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
                const bool done = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
                const xcb_atom_t answered =
                    done ? reinterpret_cast<xcb_selection_notify_event_t *>(event)->property
                         : xcb_atom_t(XCB_ATOM_NONE);
                free(event);
                if (done)
                    return answered;
            }
            pollfd pfd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&pfd, 1, 50);
        }
        return XCB_ATOM_NONE;
    }
    QByteArray read(xcb_atom_t property)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, true, m_window, property, XCB_ATOM_ANY, 0, 1 << 20),
            nullptr);
        if (!reply)
            return {};
        const QByteArray bytes(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        free(reply);
        return bytes;
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_window;
};

class SelectionTransfersTest : public ::testing::Test
{
protected:
    // One adapter per test, made on first use: two in one process would compete for the
    // same owners, which serve one reader at a time.
    X11Pasteboard &reader()
    {
        if (!m_reader)
            m_reader = std::make_unique<X11Pasteboard>(limits);
        return *m_reader;
    }
    void settle()
    {
        waitUntil([] { return false; }, 200);
    }
    // Starts a clipfeed and returns once the adapter published what it read of it. The
    // ticker measures from the moment the feeder owns the clipboard: starting it blocks the
    // test itself.
    std::unique_ptr<X11ClientProcess> feed(const QStringList &arguments,
                                           std::unique_ptr<GuiTicker> &ticker, int timeoutMs = 5000)
    {
        settle();
        const qint64 before = reader().changeCount();
        auto feeder = std::make_unique<X11ClientProcess>(
            QStringLiteral(TOLVI_CLIPFEED), QStringList{"--seconds", "30"} + arguments);
        EXPECT_TRUE(feeder->waitForLine("ready"));
        ticker = std::make_unique<GuiTicker>();
        EXPECT_TRUE(waitUntil([&] { return reader().changeCount() > before; }, timeoutMs));
        return feeder;
    }
    // xclip stays in the foreground as the owner until the next copy replaces it.
    void copyWithXclip(const QByteArray &text)
    {
        m_xclip.reset();
        m_xclip = std::make_unique<X11ClientProcess>(
            QStringLiteral("xclip"),
            QStringList{"-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i"}, text);
        const QString expected = QString::fromUtf8(text);
        ASSERT_TRUE(waitUntil(
            [&] {
                reader().changeCount(); // as a poll does: the newest content from here on
                return reader().string(PasteboardType::string) == expected;
            },
            10000))
            << reader().string(PasteboardType::string).value_or("(none)").left(40).toStdString();
    }

    X11ClipboardConnection::Limits limits{.maxTransferBytes = transferLimit, .slowStartMs = 1000};
    std::unique_ptr<X11Pasteboard> m_reader;
    std::unique_ptr<X11ClientProcess> m_xclip;
};

} // namespace

// Each owner breaks a transfer its own way. Whatever it does, the GUI thread keeps ticking,
// the change is over within a little more than the one-second stall limit (or the first
// second of a transfer too slow to keep), nothing of the
// broken transfer is kept, our own write still goes out at once, and the next copy is read.
TEST_F(SelectionTransfersTest, MisbehavingOwnersCostBoundedTimeAndLeaveNothing)
{
    const QString big = QString::number(transferLimit + 1);
    const QStringList owners[] = {
        {"--mode", "silent", "UTF8_STRING=never sent"},
        {"--mode", "stall-incr", "--chunk", "65536", "UTF8_STRING=#1000000"},
        {"--mode", "die-mid-incr", "--chunk", "65536", "UTF8_STRING=#1000000"},
        {"--mode", "endless-incr", "--chunk", "65536", "UTF8_STRING=#65536"},
        // A byte a chunk: never a stall, but far below the rate an owner must keep.
        {"--mode", "normal", "--chunk", "1", "UTF8_STRING=#1000000"},
        // More than the limit, in one property and announced as INCR.
        {"--mode", "normal", "--chunk", "16000000", "UTF8_STRING=#" + big},
        {"--mode", "normal", "--chunk", "65536", "UTF8_STRING=#" + big},
    };
    for (const QStringList &owner : owners) {
        SCOPED_TRACE(owner.join(' ').toStdString());
        std::unique_ptr<GuiTicker> ticker;
        QElapsedTimer elapsed;
        elapsed.start();
        const auto feeder = feed(owner, ticker);
        // The change counts as soon as the transfer ended, but nothing of it is there.
        EXPECT_LT(elapsed.elapsed(), 2500);
        EXPECT_EQ(reader().string(PasteboardType::string), std::nullopt);
        settle();
        EXPECT_EQ(reader().string(PasteboardType::string), std::nullopt);
        // Far below the stall limit: the GUI thread never waited for the owner.
        EXPECT_LT(ticker->longestPauseMs(), 250);

        elapsed.restart();
        ASSERT_TRUE(reader().write({{PasteboardType::string, "pasted meanwhile"}}));
        EXPECT_LT(elapsed.elapsed(), 300);
        EXPECT_EQ(pasteFromClipboard(), "pasted meanwhile");

        copyWithXclip("the next copy");
    }
}

TEST_F(SelectionTransfersTest, HundredsOfTargetsAndOnlyTheUsefulOneIsAskedFor)
{
    std::unique_ptr<GuiTicker> ticker;
    auto feeder = feed({"--log", "--extra-targets", "600", "UTF8_STRING=plain words",
                        "text/html=<b>plain words</b>"},
                       ticker);
    EXPECT_EQ(reader().string(PasteboardType::string), QStringLiteral("plain words"));
    EXPECT_EQ(reader().types(), QStringList{PasteboardType::string});
    EXPECT_LT(ticker->longestPauseMs(), 250);
    feeder->process().terminate();
    feeder->waitForExit();
    QByteArrayList requests;
    for (const QByteArray &line : feeder->output().split('\n'))
        if (line.startsWith("request "))
            requests.append(line);
    EXPECT_EQ(requests, (QByteArrayList{"request TARGETS", "request UTF8_STRING"}));
}

// Large texts come and go in INCR chunks. A text of 100 MB is still read whole.
TEST_F(SelectionTransfersTest, LargeTransfersBothWays)
{
    limits = {}; // the default limit, well above 100 MB
    X11Pasteboard &roomy = reader();
    const qint64 before = roomy.changeCount();
    auto feeder = std::make_unique<X11ClientProcess>(QStringLiteral(TOLVI_CLIPFEED),
                                                     QStringList{"--seconds", "60", "--mode",
                                                                 "normal", "--chunk", "1048576",
                                                                 "UTF8_STRING=#104857600"});
    ASSERT_TRUE(feeder->waitForLine("ready", 30000));
    GuiTicker ticker;
    ASSERT_TRUE(waitUntil([&] { return roomy.changeCount() > before; }, 30000));
    const std::optional<QString> hundred = roomy.string(PasteboardType::string);
    ASSERT_TRUE(hundred.has_value());
    EXPECT_EQ(hundred->size(), 104857600);
    EXPECT_LT(ticker.longestPauseMs(), 250);
    feeder.reset();

    // xclip sends 20 MB as INCR too.
    QByteArray text;
    for (int i = 0; text.size() < 20 << 20; ++i)
        text += "line " + QByteArray::number(i) + " of a long text copied from somewhere\n";
    copyWithXclip(text);

    // And reads it back from us in INCR chunks.
    QByteArray written = text;
    written.replace("copied from somewhere", "written back by us!!");
    ASSERT_TRUE(roomy.write({{PasteboardType::string, written}}));
    const QByteArray pasted = pasteFromClipboard();
    EXPECT_EQ(pasted.size(), written.size());
    EXPECT_EQ(QCryptographicHash::hash(pasted, QCryptographicHash::Sha256),
              QCryptographicHash::hash(written, QCryptographicHash::Sha256));
}

// A reader may ask for several targets at once (MULTIPLE) and for the time we took the
// clipboard (TIMESTAMP); a target we do not offer is refused in its pair.
TEST_F(SelectionTransfersTest, MultipleAndTimestampAreAnswered)
{
    ASSERT_TRUE(reader().write({{PasteboardType::url, "https://example.com/x"},
                                {PasteboardType::string, "https://example.com/x"}}));
    Requestor requestor;
    const xcb_atom_t pairs = requestor.atom("TOLVI_TEST_PAIRS");
    const xcb_atom_t first = requestor.atom("TOLVI_TEST_FIRST");
    const xcb_atom_t second = requestor.atom("TOLVI_TEST_SECOND");
    requestor.setAtoms(
        pairs, requestor.atom("ATOM_PAIR"),
        {requestor.atom("text/uri-list"), first, requestor.atom("image/png"), second});
    ASSERT_EQ(requestor.convert(requestor.atom("MULTIPLE"), pairs), pairs);
    const QByteArray answered = requestor.read(pairs);
    ASSERT_EQ(answered.size(), 16);
    std::array<xcb_atom_t, 4> list{};
    std::memcpy(list.data(), answered.constData(), 16);
    EXPECT_EQ(list[1], first);
    EXPECT_EQ(list[3], xcb_atom_t(XCB_ATOM_NONE));
    EXPECT_EQ(requestor.read(first), "https://example.com/x\r\n");

    const xcb_atom_t time = requestor.atom("TOLVI_TEST_TIME");
    ASSERT_EQ(requestor.convert(requestor.atom("TIMESTAMP"), time), time);
    const QByteArray stamp = requestor.read(time);
    ASSERT_EQ(stamp.size(), 4);
    quint32 value = 0;
    std::memcpy(&value, stamp.constData(), 4);
    EXPECT_NE(value, 0u);
}

// The connection's reader thread carries its name, so that top -H and a debugger show it.
TEST_F(SelectionTransfersTest, ReaderThreadIsNamed)
{
    reader();
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("tolvi-xclip"))) << names.join(u' ').toStdString();
}
