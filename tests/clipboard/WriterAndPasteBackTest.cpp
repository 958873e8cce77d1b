/*
 * Tests how a clipboard item is written to a pasteboard, and how the paste-back coordinator
 * follows that write with window activation and a synthetic paste chord. WriterTest builds a
 * writer over image, video and audio storage in a temporary data folder. It also creates one image
 * file and puts earlier text on a fake pasteboard. PasteBackTest adds a recording window system, a
 * counting input and fake time, so each test drives the coordinator by advancing the clock and
 * then checks what was activated, focused and posted. The shared write tracker shows which changes
 * count as the app's own.
 */
#include "clipboard/ClipboardPasteboardWriter.h"
#include "clipboard/PasteBackCoordinator.h"
#include "models/ClipboardItem.h"
#include "platform/SyntheticInput.h"
#include "support/FakePasteboard.h"
#include "support/FakeTime.h"
#include "support/MediaFixtures.h"
#include "support/RecordingTrash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

using namespace test;
using namespace std::chrono_literals;

// Window system double that records each activation and each direct focus request and answers from
// its public fields. Both requests report success only while windowExists is true, so a test can
// model a window that has closed.
class RecordingWindowSystem final : public WindowSystem
{
public:
    std::optional<RunningApp> front;
    QList<RunningApp> activated;
    QList<RunningApp> focusedDirectly;
    // Whether the recorded window is still there to be activated.
    bool windowExists = true;
    // Where the keyboard is: by default, with the window as soon as it is asked for.
    std::function<KeyboardFocus()> focus = [] { return KeyboardFocus::inWindow; };
    std::optional<RunningApp> frontmostApp() const override { return front; }
    bool activate(const RunningApp &app) override
    {
        activated.append(app);
        return windowExists;
    }
    // Ignores the app and calls the focus function on every query, so a test's function can make
    // the answer depend on the fake clock or on earlier direct focus requests.
    KeyboardFocus keyboardFocus(const RunningApp &) const override { return focus(); }
    bool focusDirectly(const RunningApp &app) override
    {
        focusedDirectly.append(app);
        return windowExists;
    }
};

// Input double that is always available and accepts every chord, keeping them in order so tests
// can compare the exact sequence as well as the count.
class CountingSyntheticInput final : public SyntheticInput
{
public:
    std::vector<PasteChord> posted;
    int chords() const { return int(posted.size()); }
    bool isAvailable() const override { return true; }
    bool postPasteChord(PasteChord chord) override
    {
        posted.push_back(chord);
        return true;
    }
};

// Only the preview title is set, so each test fills in whichever content field the kind needs.
ClipboardItem item(ClipboardItemKind kind)
{
    return ClipboardItem{.kind = kind, .previewTitle = QStringLiteral("t")};
}

class WriterTest : public ::testing::Test
{
protected:
    // Creates a real image file holding the bytes "png bytes" so image writes have something to
    // copy, and puts text on the pasteboard so each test starts from content that a write must
    // replace or clear.
    WriterTest()
    {
        QDir().mkpath(base + QStringLiteral("/Images"));
        QFile file(base + QStringLiteral("/Images/a.png"));
        file.open(QIODevice::WriteOnly);
        file.write("png bytes");
        pasteboard.copyText(QStringLiteral("what the user had"));
    }

    // Declared first because base, trash and the storages are built from its path, and members
    // initialise in declaration order.
    QTemporaryDir dir;
    QString base = dir.path() + QStringLiteral("/data");
    RecordingTrash trash{dir.path() + QStringLiteral("/trash")};
    QtOnlyImageCodec codec;
    FixedFrameExtractor frames;
    // The writer records the change count of each successful write here; consumeIfMatches then
    // succeeds once for that count.
    std::shared_ptr<OwnWriteTracker> tracker = std::make_shared<OwnWriteTracker>();
    ClipboardPasteboardWriter writer{ImageStorage(base, codec, trash),
                                     VideoStorage(base, frames, codec, trash),
                                     AudioStorage(base, trash), tracker};
    FakePasteboard pasteboard;
};

TEST_F(WriterTest, WritesEachKindInTheFormOthersPaste)
{
    using Items = std::vector<Pasteboard::Item>;
    struct Case
    {
        ClipboardItem item;
        Items items;
        QList<QUrl> files;
    };
    ClipboardItem text = item(ClipboardItemKind::code);
    text.textContent = QStringLiteral("x = 1");
    ClipboardItem file = item(ClipboardItemKind::file);
    file.textContent = QStringLiteral("/home/u/notes.txt");
    ClipboardItem link = item(ClipboardItemKind::link);
    link.textContent = QStringLiteral("  https://example.com  ");
    link.url = QStringLiteral("https://example.com");
    ClipboardItem image = item(ClipboardItemKind::image);
    image.imageRelativePath = QStringLiteral("Images/a.png");
    image.thumbnailRelativePath = QStringLiteral("Images/a_thumb.png");
    ClipboardItem video = item(ClipboardItemKind::video);
    video.videoRelativePath = QStringLiteral("Videos/v.mp4"); // missing: not noticed here
    ClipboardItem audio = item(ClipboardItemKind::audio);
    audio.audioRelativePath = QStringLiteral("Audio/a.mp3");

    // Expected pasteboard contents per kind. Text-like kinds give one string item. A link gives a
    // URL item and then a string item, both from url rather than the padded textContent. An image
    // gives its file's bytes. Video and audio give only file URLs under the data folder.
    const Case cases[] = {
        {text, Items{{PasteboardType::string, "x = 1"}}, {}},
        {file, Items{{PasteboardType::string, "/home/u/notes.txt"}}, {}},
        {link,
         Items{{PasteboardType::url, "https://example.com"},
               {PasteboardType::string, "https://example.com"}},
         {}},
        {image, Items{{PasteboardType::png, "png bytes"}}, {}},
        {video, Items{}, {QUrl::fromLocalFile(base + QStringLiteral("/Videos/v.mp4"))}},
        {audio, Items{}, {QUrl::fromLocalFile(base + QStringLiteral("/Audio/a.mp3"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.item.kind).toStdString());
        // ASSERT stops the loop at the first kind that fails, and SCOPED_TRACE names that kind in
        // the failure.
        ASSERT_TRUE(writer.write(c.item, pasteboard));
        ASSERT_EQ(pasteboard.items().size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(pasteboard.items()[i].type, c.items[i].type);
            EXPECT_EQ(pasteboard.items()[i].bytes, c.items[i].bytes);
        }
        EXPECT_EQ(pasteboard.fileURLs(), c.files);
        // The monitor will see exactly this change as our own, once.
        EXPECT_TRUE(tracker->consumeIfMatches(pasteboard.changeCount()));
    }
}

// Three failures: a text item with no text, an image whose file does not exist, and a pasteboard
// that refuses writes. Each one leaves the pasteboard empty rather than holding the earlier text,
// and records no own change.
TEST_F(WriterTest, AFailedWriteLeavesTheClearedPasteboardAndTellsNoOne)
{
    ClipboardItem noText = item(ClipboardItemKind::text);
    ClipboardItem goneImage = item(ClipboardItemKind::image);
    goneImage.imageRelativePath = QStringLiteral("Images/gone.png");
    ClipboardItem refused = item(ClipboardItemKind::text);
    refused.textContent = QStringLiteral("x");

    for (const ClipboardItem &failing : {noText, goneImage, refused}) {
        pasteboard.copyText(QStringLiteral("what the user had"));
        // Only the refused case has text content, so only it turns refuseWrites on; the other two
        // must fail on their own.
        pasteboard.refuseWrites = failing.textContent.has_value();
        EXPECT_FALSE(writer.write(failing, pasteboard));
        EXPECT_TRUE(pasteboard.types().isEmpty());
        EXPECT_FALSE(tracker->consumeIfMatches(pasteboard.changeCount()));
    }
}

// Adds the coordinator's collaborators. Permission answers from the trusted field and records
// alert texts, so a test sets trusted before calling coordinator().
class PasteBackTest : public WriterTest
{
protected:
    PasteBackTest()
    {
        textItem.textContent = QStringLiteral("zebra");
        permission.isTrusted = [this] { return trusted; };
        permission.presentAccessDeniedAlert = [this](const QString &text) { alerts.append(text); };
    }
    // Builds a fresh coordinator over the fixture's members; tests call it after any setup they
    // need.
    PasteBackCoordinator coordinator()
    {
        return PasteBackCoordinator(writer, pasteboard, windows, input, permission, time);
    }

    ClipboardItem textItem = item(ClipboardItemKind::text);
    RecordingWindowSystem windows;
    CountingSyntheticInput input;
    FakeTime time;
    bool trusted = true;
    QStringList alerts;
    PasteBackCoordinator::Permission permission;
    // No paste chord is set, so as the terminal test shows it gets Control+V.
    const RunningApp editor{42, 7, QStringLiteral("org.example.Editor"), QStringLiteral("Editor")};
};

// The write and the activation happen at once, but the chord waits 50 ms: after 49 ms there is
// none, and one more millisecond brings it.
TEST_F(PasteBackTest, WritesActivatesAndPastesAfterTheDelay)
{
    PasteBackCoordinator paster = coordinator();
    windows.front = editor;
    const std::optional<RunningApp> previous = paster.captureFrontmostApp();
    ASSERT_EQ(previous, editor);

    paster.pasteBack(textItem, previous);
    EXPECT_EQ(pasteboard.string(PasteboardType::string), QStringLiteral("zebra"));
    EXPECT_EQ(windows.activated, QList<RunningApp>{editor});
    time.advance(49ms);
    EXPECT_EQ(input.chords(), 0);
    time.advance(1ms);
    EXPECT_EQ(input.chords(), 1);

    // Without an application nothing is activated, and the chord still goes out; a second
    // paste-back within the delay sends a second chord.
    paster.pasteBack(textItem, std::nullopt);
    paster.pasteBack(textItem, std::nullopt);
    time.advance(50ms);
    // Three chords: the first paste plus one for each paste-back without an application, while the
    // activation count stays at the one from earlier.
    EXPECT_EQ(input.chords(), 3);
    EXPECT_EQ(windows.activated.size(), 1);
    EXPECT_TRUE(alerts.isEmpty());
}

// Window managers grant an activation at once, late, or never: the chord waits for the
// keyboard to reach the window, gives it the focus itself after 0.2 s, and goes out after
// 0.5 s at the latest while another window keeps the keyboard, or 3 s while no window has it
// (weston hands it on a second or two after the panel went, and undoes focus given directly).
TEST_F(PasteBackTest, TheChordWaitsForTheWindowToTakeTheKeyboard)
{
    using Focus = WindowSystem::KeyboardFocus;
    // Each case fixes when the window manager grants focus, whether a direct focus sticks, where
    // the keyboard is meanwhile, and whether the window exists. It then gives the millisecond at
    // which the single chord must go out and whether a direct focus was requested.
    struct Case
    {
        const char *name;
        std::optional<int> grantedAtMs; // when the window manager moves the focus; none: never
        bool directFocusHolds;          // whether focus given directly stays
        Focus meanwhile;                // where the keyboard is until then
        bool windowGone;
        int chordAtMs;
        bool focusedDirectly;
    } cases[] = {
        {"granted at once", 0, true, Focus::elsewhere, false, 50, false},
        {"granted late", 120, true, Focus::elsewhere, false, 120, false},
        {"ignored: the focus is given directly", std::nullopt, true, Focus::elsewhere, false, 210,
         true},
        {"ignored, the direct focus undone, another window keeps the keyboard", std::nullopt, false,
         Focus::elsewhere, false, 500, true},
        {"the direct focus undone, no window has the keyboard until the manager grants it", 1500,
         false, Focus::nowhere, false, 1500, true},
        {"no window has the keyboard for good", std::nullopt, false, Focus::nowhere, false, 3000,
         true},
        {"the window is gone: nothing to wait for", std::nullopt, false, Focus::elsewhere, true, 50,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh doubles per case, so counts and focus requests do not carry over; the writer and
        // pasteboard are shared.
        RecordingWindowSystem windows;
        CountingSyntheticInput input;
        FakeTime time;
        const QDateTime start = time.now();
        windows.windowExists = !c.windowGone;
        // The keyboard is in the window once the grant time has passed, or once a direct focus was
        // requested if direct focus holds. In the third case the direct focus after 0.2 s makes
        // the answer inWindow, and the chord is expected at 210 ms.
        windows.focus = [&] {
            const qint64 elapsed = start.msecsTo(time.now());
            const bool there = (c.grantedAtMs && elapsed >= *c.grantedAtMs) ||
                               (c.directFocusHolds && !windows.focusedDirectly.isEmpty());
            return there ? Focus::inWindow : c.meanwhile;
        };
        PasteBackCoordinator paster(writer, pasteboard, windows, input, permission, time);
        paster.pasteBack(textItem, editor);
        int chordAt = -1;
        // Steps one millisecond at a time to find the exact moment of the first chord, up to 4 s,
        // which lies beyond the 3 s limit.
        for (int ms = 1; ms <= 4000 && chordAt < 0; ++ms) {
            time.advance(1ms);
            if (input.chords() > 0)
                chordAt = ms;
        }
        EXPECT_EQ(chordAt, c.chordAtMs);
        // Five more seconds must bring no second chord and no second direct focus request.
        time.advance(5s);
        EXPECT_EQ(input.chords(), 1);
        EXPECT_EQ(windows.focusedDirectly.size(), c.focusedDirectly ? 1 : 0);
    }
}

// Terminals read Ctrl+V as a literal ^V: they get their own chord, and a terminal that
// pastes only the mouse selection finds the item there too. Without a captured application
// the window in front when the chord goes out decides.
TEST_F(PasteBackTest, TerminalEmulatorsGetTheirOwnChord)
{
    PasteBackCoordinator paster = coordinator();
    RunningApp terminal{43, 8, QStringLiteral("lxterminal"), QStringLiteral("LXTerminal")};
    terminal.pasteChord = PasteChord::controlShiftV;
    RunningApp xterm{44, 9, QStringLiteral("XTerm"), QStringLiteral("XTerm")};
    xterm.pasteChord = PasteChord::shiftInsert;

    windows.front = editor; // the front window is not asked when an application was captured
    paster.pasteBack(textItem, terminal);
    time.advance(50ms);
    windows.front = terminal;
    // The captured editor wins over the terminal in front, so Control+V goes out.
    paster.pasteBack(textItem, editor);
    time.advance(50ms);
    EXPECT_EQ(pasteboard.mouseSelectionOffers, 0);
    // No captured application, so the terminal in front decides and gets Control+Shift+V.
    paster.pasteBack(textItem, std::nullopt);
    time.advance(50ms);
    windows.front = editor;
    paster.pasteBack(textItem, std::nullopt);
    time.advance(50ms);
    paster.pasteBack(textItem, xterm);
    time.advance(50ms);
    // Only xterm's Shift+Insert chord made the item be offered as the mouse selection; the
    // Control+Shift+V terminal did not.
    EXPECT_EQ(pasteboard.mouseSelectionOffers, 1);
    EXPECT_EQ(input.posted,
              (std::vector<PasteChord>{PasteChord::controlShiftV, PasteChord::controlV,
                                       PasteChord::controlShiftV, PasteChord::controlV,
                                       PasteChord::shiftInsert}));
}

// Without trust the write still happens, but no activation or chord follows even a second later,
// and the alert text is shown once.
TEST_F(PasteBackTest, WithoutPermissionTheItemStaysOnThePasteboardAndAnAlertExplains)
{
    trusted = false;
    PasteBackCoordinator paster = coordinator();
    paster.pasteBack(textItem, editor);
    time.advance(1s);
    EXPECT_EQ(alerts, QStringList{QStringLiteral(
                          "The item was copied, but Tolvi cannot paste it automatically: this "
                          "display does not offer the XTEST extension that pasting needs, or it "
                          "is a Wayland session. Paste it with Ctrl+V for now.")});
    EXPECT_EQ(pasteboard.string(PasteboardType::string), QStringLiteral("zebra"));
    EXPECT_TRUE(windows.activated.isEmpty());
    EXPECT_EQ(input.chords(), 0);
}

// A failed write ends the paste-back before anything else, so even with trust off no alert
// appears, and nothing is activated or posted.
TEST_F(PasteBackTest, AFailedWriteStopsSilently)
{
    trusted = false;
    PasteBackCoordinator paster = coordinator();
    ClipboardItem goneImage = item(ClipboardItemKind::image);
    goneImage.imageRelativePath = QStringLiteral("Images/gone.png");
    paster.pasteBack(goneImage, editor);
    time.advance(1s);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(windows.activated.isEmpty());
    EXPECT_EQ(input.chords(), 0);
}

} // namespace
} // namespace tolvi
