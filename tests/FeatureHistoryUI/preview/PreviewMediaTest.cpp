/*
 * Widget tests for the media previews. They cover the audio view's play button with and without an
 * output device or sound server, and the video view's placeholder and on-demand player. They also
 * cover the preview pane switching between the two as the selected item changes, and save gallery
 * pictures in each look. Media come from a WAV writer and a generated two-colour clip in a
 * per-test temporary folder, and item paths are given relative to that folder.
 */
#include "FeatureHistoryUI/HistoryRowFixture.h"
#include "FeatureHistoryUI/preview/PreviewAudioView.h"
#include "FeatureHistoryUI/preview/PreviewImageLoader.h"
#include "FeatureHistoryUI/preview/PreviewPaneView.h"
#include "FeatureHistoryUI/preview/PreviewVideoView.h"
#include "PreviewAudioFixture.h"
#include "support/TestVideo.h"

#include <QAudioDevice>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace tolvi {
namespace {

using test::referenceNow;

// Two seconds of video: red for the first half, then blue.
bool writeTestVideo(const QString &path)
{
    // At 25 frames a second, frame 25 starts the second second.
    return test::writeTestVideo(path, {.frames = 50, .firstBlueFrame = 25});
}

// Each test gets a fresh temporary folder and one image loader shared by the views it builds.
class PreviewMedia : public test::ThemedWidgetTest
{
protected:
    QTemporaryDir folder;
    PreviewImageLoader loader;
};

TEST_F(PreviewMedia, AudioWithoutAnOutputOrAFileMakesNoPlayerAndNeverStalls)
{
    const QString wav = folder.filePath(QStringLiteral("tone.wav"));
    test::writeTestWav(wav);
    PreviewAudioView view(*manager);
    view.resize(300, 200);
    view.show();
    // A 10 ms timer counts event loop turns. The whole test must let at least five ticks through
    // and finish within two seconds, so no call below may block the loop.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer elapsed;
    elapsed.start();

    // A path to a file that does not exist leaves playback off, and clicking the button then
    // creates no player.
    view.setPath(folder.filePath(QStringLiteral("gone.wav")));
    EXPECT_FALSE(view.isEnabledForPlayback());
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.buttonRect().center());
    EXPECT_FALSE(view.hasPlayer());

    view.setPath(wav);
    // The expected state depends on the machine: with any audio output the file is playable, and
    // with none it is not.
    const bool hasOutput = !QMediaDevices::audioOutputs().isEmpty();
    EXPECT_EQ(view.isEnabledForPlayback(), hasOutput);
    if (!hasOutput) {
        // As on a machine with no sound server: the button is disabled and nothing is made.
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.buttonRect().center());
        EXPECT_FALSE(view.hasPlayer());
        EXPECT_FALSE(view.isPlaying());
    } else {
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.buttonRect().center());
        EXPECT_TRUE(view.hasPlayer());
        EXPECT_TRUE(view.isPlaying());
        // A second click pauses without dropping the player; clearing the path then releases it.
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.buttonRect().center());
        EXPECT_FALSE(view.isPlaying());
        view.setPath(std::nullopt);
        EXPECT_FALSE(view.hasPlayer());
    }
    QTest::qWait(200);
    EXPECT_GE(ticks, 5);
    EXPECT_LT(elapsed.elapsed(), 2000);
}

// A global because a Qt message handler is a plain function and cannot capture state; the handler
// keeps every message, whatever its type.
QStringList capturedWarnings;
void captureWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedWarnings << message;
}

// With no sound server running, the audio preview says so beneath a button that still reads
// as one, in light and dark, and asks the media framework nothing, which would print its
// failure to reach a server.
TEST_F(PreviewMedia, AudioWithoutASoundServerSaysSoQuietly)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The test only holds with no pulse sound server, detected here by its environment variable or
    // either of its usual socket paths.
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER") ||
        QFileInfo::exists(runtime + QStringLiteral("/pulse/native")) ||
        QFileInfo::exists(QStringLiteral("/run/pulse/native")))
        GTEST_SKIP() << "a sound server is running";
    const QString wav = folder.filePath(QStringLiteral("tone.wav"));
    test::writeTestWav(wav);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        use({&TolviPresetThemes::defaultTheme, dark});
        capturedWarnings.clear();
        // The handler is active only while the view is made and given the file. The previous one
        // is restored before any expectation, so gtest and later code log normally.
        const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
        PreviewAudioView view(*manager);
        view.resize(300, 200);
        view.setPath(wav);
        qInstallMessageHandler(previous);
        EXPECT_TRUE(capturedWarnings.isEmpty()) << capturedWarnings.join(u'|').toStdString();
        EXPECT_FALSE(view.isEnabledForPlayback());

        // Over the panel's surface, as it shows there.
        QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
        // The shot is filled with the card background first, so transparent parts of the view read
        // as that colour.
        shot.fill(TolviTheme::Background::card.resolve(*manager, dark).toQColor());
        view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // The relative-luminance contrast ratio runs from 1 for equal colours up to 21 for black
        // on white, since (1 + 0.05) / (0 + 0.05) = 21.
        const auto contrast = [](const QColor &a, const QColor &b) {
            const double la = Rgba::fromQColor(a).relativeLuminance();
            const double lb = Rgba::fromQColor(b).relativeLuminance();
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        // The pixel four in from the top-left corner stands for the background.
        const QColor background = shot.pixelColor(4, 4);
        // The play symbol, in the middle of the button: a control's 3:1 at least.
        EXPECT_GE(contrast(shot.pixelColor(view.buttonRect().center()), background), 3.0);
        // The reason, in text beneath it.
        const QRect caption(0, view.buttonRect().bottom() + 4, view.width(), 24);
        // Starts at 1, the ratio of a colour with itself, so a blank band stays at 1 and fails,
        // while one pixel of text at 4.5 or more is enough to pass.
        double strongest = 1;
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            for (int x = caption.left(); x <= caption.right(); ++x)
                strongest = std::max(strongest, contrast(shot.pixelColor(x, y), background));
        EXPECT_GE(strongest, 4.5);
        test::saveToGallery(QPixmap::fromImage(shot), dark ? "preview-audio-no-output-dark"
                                                           : "preview-audio-no-output-light");
    }
}

TEST_F(PreviewMedia, VideoShowsAPlaceholderForAMissingFileAndPlaysOnlyWhenAsked)
{
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(writeTestVideo(clip));
    PreviewVideoView view(*manager, loader);
    view.resize(320, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    view.setPaths(folder.filePath(QStringLiteral("gone.mp4")), std::nullopt);
    EXPECT_TRUE(view.isShowingPlaceholder());
    // A path that exists but holds no video also gets the placeholder.
    view.setPaths(QStringLiteral("/dev/zero"), std::nullopt);
    EXPECT_TRUE(view.isShowingPlaceholder());

    view.setPaths(clip, std::nullopt);
    EXPECT_FALSE(view.isShowingPlaceholder());
    // Choosing a playable file makes no player yet.
    EXPECT_FALSE(view.hasPlayer());
    const QImage before = view.grab().toImage();
    QTest::qWait(500);
    EXPECT_EQ(view.grab().toImage(), before); // nothing plays by itself

    view.togglePlayback();
    ASSERT_TRUE(view.hasPlayer());
    // togglePlayback makes the player at once; this waits up to five seconds for a decoded frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.currentFrame().isNull(); }, 5000));
    // The frame is painted inside the rounded rectangle, below the control bar's height.
    const QImage playing = view.grab().toImage();
    // Either colour passes, since the clip may be in its red or its blue half when grabbed.
    // Sampling 20 pixels above the centre keeps clear of the control bar.
    const QColor centre = playing.pixelColor(view.videoRect().center().toPoint() - QPoint(0, 20));
    EXPECT_TRUE(centre.red() > 150 || centre.blue() > 150) << centre.name().toStdString();

    // Another video releases the first player before anything else.
    view.setPaths(clip, std::nullopt);
    EXPECT_FALSE(view.hasPlayer());
}

TEST_F(PreviewMedia, PaneShowsAudioAndVideoAndStopsThemWhenTheSelectionMoves)
{
    QDir(folder.path()).mkpath(QStringLiteral("Videos"));
    QDir(folder.path()).mkpath(QStringLiteral("Audio"));
    ASSERT_TRUE(writeTestVideo(folder.filePath(QStringLiteral("Videos/V.mp4"))));
    test::writeTestWav(folder.filePath(QStringLiteral("Audio/A.wav")));
    // Relative item paths are resolved against `folder`, as the metadata check below shows.
    PreviewPaneView pane(*manager, folder.path(), nullptr, &loader);
    pane.resize(399, 436);
    pane.show();

    ClipboardItem video{.id = 1,
                        .kind = ClipboardItemKind::video,
                        .videoRelativePath = QStringLiteral("Videos/V.mp4")};
    video.contentHash = QStringLiteral("v");
    pane.setItem(video, referenceNow);
    EXPECT_EQ(pane.content(), PreviewPaneView::Content::video);
    ASSERT_TRUE(pane.videoView());
    EXPECT_EQ(pane.metadataRows().last().value, folder.path() + QStringLiteral("/Videos/V.mp4"));
    // Playing the video now lets the next selection show whether the pane stops it.
    pane.videoView()->togglePlayback();
    EXPECT_TRUE(pane.videoView()->hasPlayer());

    ClipboardItem audio{.id = 2,
                        .kind = ClipboardItemKind::audio,
                        .audioRelativePath = QStringLiteral("Audio/A.wav")};
    audio.contentHash = QStringLiteral("a");
    pane.setItem(audio, referenceNow);
    EXPECT_EQ(pane.content(), PreviewPaneView::Content::audio);
    // Moving to the audio item releases the video player, while the video view is still there to
    // ask.
    EXPECT_FALSE(pane.videoView()->hasPlayer());
    ASSERT_TRUE(pane.audioView());
    EXPECT_EQ(pane.audioView()->path(), folder.path() + QStringLiteral("/Audio/A.wav"));

    // An audio item with no path: playback is off, and the metadata ends with Size rather than
    // with a path as the video's did.
    ClipboardItem noPath{.id = 3, .kind = ClipboardItemKind::audio};
    noPath.contentHash = QStringLiteral("n");
    pane.setItem(noPath, referenceNow);
    EXPECT_FALSE(pane.audioView()->isEnabledForPlayback());
    EXPECT_EQ(pane.metadataRows().last().label, QStringLiteral("Size"));
}

// Pictures of the audio and video previews (not playing) in every look.
TEST_F(PreviewMedia, Gallery)
{
    QDir(folder.path()).mkpath(QStringLiteral("Videos"));
    QDir(folder.path()).mkpath(QStringLiteral("Audio"));
    ASSERT_TRUE(writeTestVideo(folder.filePath(QStringLiteral("Videos/V.mp4"))));
    // A gradient poster saved as the video's thumbnail, for the pane to show before anything
    // plays.
    QImage poster(640, 360, QImage::Format_RGB32);
    {
        QPainter painter(&poster);
        QLinearGradient dusk(0, 0, 640, 360);
        dusk.setColorAt(0, QColor(0x1D, 0x26, 0x71));
        dusk.setColorAt(1, QColor(0xC3, 0x37, 0x64));
        painter.fillRect(poster.rect(), dusk);
    }
    ASSERT_TRUE(poster.save(folder.filePath(QStringLiteral("Videos/V_thumb.jpg"))));
    test::writeTestWav(folder.filePath(QStringLiteral("Audio/A.wav")));

    ClipboardItem video{.id = 1,
                        .kind = ClipboardItemKind::video,
                        .thumbnailRelativePath = QStringLiteral("Videos/V_thumb.jpg"),
                        .videoRelativePath = QStringLiteral("Videos/V.mp4")};
    video.previewTitle = QStringLiteral("V.mp4");
    video.contentHash = QStringLiteral("v");
    video.byteSize = 5321;
    video.lastCopiedAt = referenceNow.addSecs(-3600);
    ClipboardItem audio{.id = 2,
                        .kind = ClipboardItemKind::audio,
                        .audioRelativePath = QStringLiteral("Audio/A.wav")};
    audio.previewTitle = QStringLiteral("A.wav");
    audio.contentHash = QStringLiteral("a");
    audio.byteSize = 16044;
    audio.lastCopiedAt = referenceNow.addSecs(-60);
    // A copy of the video whose file does not exist but whose thumbnail does, expected to show the
    // placeholder.
    ClipboardItem missing = video;
    missing.id = 3;
    missing.contentHash = QStringLiteral("m");
    missing.videoRelativePath = QStringLiteral("Videos/gone.mp4");

    for (const auto &look : test::galleryLooks) {
        use(look);
        auto host = test::makeHost(themed(TolviTheme::Background::window, look.dark));
        // The pane is a child of the host, so it is destroyed with the host at the end of each
        // look.
        auto *pane = new PreviewPaneView(*manager, folder.path(), host.get(), &loader);
        host->resize(399, 436);
        pane->resize(399, 436);
        host->show();
        // Each picture's name and item, and the content and placeholder state the pane must report
        // for it.
        const struct
        {
            const char *name;
            ClipboardItem item;
            PreviewPaneView::Content content;
            bool placeholder;
        } shots[] = {{"video", video, PreviewPaneView::Content::video, false},
                     {"video-missing", missing, PreviewPaneView::Content::video, true},
                     {"audio", audio, PreviewPaneView::Content::audio, false}};
        for (const auto &shot : shots) {
            SCOPED_TRACE(shot.name);
            pane->setItem(shot.item, referenceNow);
            if (pane->content() == PreviewPaneView::Content::video &&
                !pane->videoView()->isShowingPlaceholder())
                QTest::qWait(300); // the poster is decoded on a preview thread
            // Delivers the decoded poster and any pending layout before the grab.
            QCoreApplication::processEvents();
            const QPixmap picture = host->grab();
            test::saveToGallery(
                picture, QStringLiteral("preview-%1-%2").arg(QLatin1String(shot.name), look.tag()));
            // The grab is of the host, sized to the pane's 399 by 436.
            EXPECT_EQ(picture.size(), QSize(399, 436));
            EXPECT_EQ(pane->content(), shot.content);
            if (shot.content == PreviewPaneView::Content::video) {
                EXPECT_EQ(pane->videoView()->isShowingPlaceholder(), shot.placeholder);
            }
        }
    }
}

} // namespace
} // namespace tolvi
