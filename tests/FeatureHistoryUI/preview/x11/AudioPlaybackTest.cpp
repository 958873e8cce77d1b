// Audio preview against a real sound server: a private PulseAudio with a null sink, started
// by the test, so playing, pausing and the end of playback run as on a desktop.

#include "DesignSystem/ThemedWidgetFixture.h"
#include "FeatureHistoryUI/preview/PreviewAudioFixture.h"
#include "FeatureHistoryUI/preview/PreviewAudioView.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace tolvi {
namespace {

class AudioPlayback : public test::ThemedWidgetTest
{
protected:
    // Runs once for the whole suite; when pulseaudio is not found it returns with server still
    // null, so every test skips in SetUp instead of failing.
    static void SetUpTestSuite()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return;
        // The temporary folder serves as HOME and XDG_RUNTIME_DIR below, so the server keeps its
        // state and socket away from the user's own session.
        runtime = new QTemporaryDir;
        const QString socket = runtime->filePath(QStringLiteral("native"));
        server = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), runtime->path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
        server->setProcessEnvironment(environment);
        // Staying in the foreground keeps the process under QProcess so TearDownTestSuite can kill
        // it; an idle time of -1 keeps it alive between tests, and the null sink gives an output
        // device with no hardware.
        server->start(
            program,
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1")
                 .arg(socket),
             QStringLiteral("--load=module-null-sink")});
        // The socket file appearing is the sign the server accepts clients; on timeout
        // PULSE_SERVER stays unset and SetUp's check for audio outputs decides whether tests skip.
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 10000))
            return;
        // Before the media backend first looks for a sound server.
        qputenv("PULSE_SERVER", "unix:" + socket.toLocal8Bit());
    }

    static void TearDownTestSuite()
    {
        // Null when pulseaudio was never found, so there is no process to stop.
        if (server) {
            server->kill();
            server->waitForFinished(5000);
        }
        delete server;
        server = nullptr;
        delete runtime;
        runtime = nullptr;
    }

    void SetUp() override
    {
        ThemedWidgetTest::SetUp();
        // Both checks are needed: a started server may still give the media backend no output
        // device.
        if (!server || QMediaDevices::audioOutputs().isEmpty())
            GTEST_SKIP() << "no sound server to play to";
    }

    // Static so one server serves every test; folder is per test and holds that test's WAV files.
    static inline QTemporaryDir *runtime = nullptr;
    static inline QProcess *server = nullptr;
    QTemporaryDir folder;
};

TEST_F(AudioPlayback, PlayPauseResumeAndTheEndOfPlaybackDriveTheButton)
{
    const QString wav = folder.filePath(QStringLiteral("tone.wav"));
    test::writeTestWav(wav, 1.0);
    PreviewAudioView view(*manager);
    view.resize(300, 200);
    view.show();
    view.setPath(wav);
    ASSERT_TRUE(view.isEnabledForPlayback());
    EXPECT_FALSE(view.hasPlayer()); // made on the first press only

    // Clicking the button's centre exercises the same path a user takes, and this first press is
    // what creates the player.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.buttonRect().center());
    EXPECT_TRUE(view.hasPlayer());
    EXPECT_TRUE(view.isPlaying());
    QTest::qWait(200);
    view.togglePlayback();
    EXPECT_FALSE(view.isPlaying());
    QTest::qWait(200);
    EXPECT_FALSE(view.isPlaying()); // paused stays paused
    view.togglePlayback();
    EXPECT_TRUE(view.isPlaying());
    // Played to its end, the button shows play again without a press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isPlaying(); }, 8000));
    EXPECT_TRUE(view.hasPlayer());
}

TEST_F(AudioPlayback, AnotherItemOrLeavingTheScreenStopsTheClip)
{
    const QString wav = folder.filePath(QStringLiteral("long.wav"));
    test::writeTestWav(wav, 5.0);
    PreviewAudioView view(*manager);
    view.resize(300, 200);
    view.show();
    view.setPath(wav);
    view.togglePlayback();
    ASSERT_TRUE(view.isPlaying());
    // Pointing at another path both stops playback and drops the player, so the next item starts
    // fresh.
    view.setPath(folder.filePath(QStringLiteral("other.wav")));
    EXPECT_FALSE(view.isPlaying());
    EXPECT_FALSE(view.hasPlayer());

    view.setPath(wav);
    view.togglePlayback();
    ASSERT_TRUE(view.isPlaying());
    // Hiding alone, without a new path, must also stop the clip.
    view.hide();
    EXPECT_FALSE(view.isPlaying());
}

} // namespace
} // namespace tolvi
