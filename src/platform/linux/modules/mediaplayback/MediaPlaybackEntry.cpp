// The media-playback module: audio and video players over the Qt media framework, behind
// the MediaPlayback interface, so that the framework and the sound-server libraries it
// brings load only when something is played.

#include "platform/linux/modules/mediaplayback/MediaPlayback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

using tolvi::MediaPlayer;

// The framework plays through a PulseAudio server (PipeWire offers one too) and, asked for
// its outputs with no server there, prints its failure to connect. The server's socket is
// looked for first, where the client library looks: the address given in PULSE_SERVER, the
// user's socket, the system-wide one.
bool soundServerReachable()
{
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native"))) ||
           QFileInfo::exists(QStringLiteral("/run/pulse/native"));
}

class ModulePlayer final : public MediaPlayer
{
public:
    ModulePlayer(const QString &path, bool withVideo, Callbacks callbacks)
        : m_callbacks(std::move(callbacks)), m_player(new QMediaPlayer)
    {
        if (withVideo) {
            m_sink = new QVideoSink(m_player);
            m_player->setVideoSink(m_sink);
            QObject::connect(m_sink, &QVideoSink::videoFrameChanged, m_player,
                             [this](const QVideoFrame &frame) {
                                 if (!frame.isValid() || !m_callbacks.frameShown)
                                     return;
                                 const auto shown = m_callbacks.frameShown;
                                 shown(frame.toImage());
                             });
        }
        if (!QMediaDevices::audioOutputs().isEmpty())
            m_player->setAudioOutput(
                new QAudioOutput(QMediaDevices::defaultAudioOutput(), m_player));
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, m_player,
                         [this](QMediaPlayer::PlaybackState state) {
                             if (const auto changed = m_callbacks.playingChanged)
                                 changed(state == QMediaPlayer::PlayingState);
                         });
        QObject::connect(m_player, &QMediaPlayer::positionChanged, m_player, [this](qint64) {
            if (const auto changed = m_callbacks.positionChanged)
                changed();
        });
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_player,
                         [this](QMediaPlayer::Error error) {
                             if (error == QMediaPlayer::NoError)
                                 return;
                             // The callback may destroy this player: nothing of it is
                             // touched afterwards.
                             if (const auto failed = m_callbacks.failed)
                                 failed();
                         });
        m_player->setSource(QUrl::fromLocalFile(path));
    }

    ~ModulePlayer() override
    {
        // A released player keeps playing until told otherwise; it may be inside one of its
        // own signals, so it is deleted once control is back in the event loop.
        m_player->disconnect();
        if (m_sink)
            m_sink->disconnect();
        m_player->pause();
        m_player->stop();
        m_player->deleteLater();
    }

    bool isPlaying() const override
    {
        return m_player->playbackState() == QMediaPlayer::PlayingState;
    }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    qint64 position() const override { return m_player->position(); }
    qint64 duration() const override { return m_player->duration(); }
    void setPosition(qint64 milliseconds) override { m_player->setPosition(milliseconds); }

private:
    const Callbacks m_callbacks;
    QMediaPlayer *m_player;
    QVideoSink *m_sink = nullptr;
};

class ModulePlayback final : public tolvi::MediaPlayback
{
public:
    bool hasAudioOutput() const override
    {
        return soundServerReachable() && !QMediaDevices::audioOutputs().isEmpty();
    }

    void watchAudioOutputs(QObject *context, std::function<void()> changed) const override
    {
        if (!soundServerReachable())
            return;
        auto *devices = new QMediaDevices(context);
        QObject::connect(devices, &QMediaDevices::audioOutputsChanged, context,
                         [changed = std::move(changed)] { changed(); });
    }

    std::unique_ptr<MediaPlayer> makePlayer(const QString &path, bool withVideo,
                                            MediaPlayer::Callbacks callbacks) const override
    {
        return std::make_unique<ModulePlayer>(path, withVideo, std::move(callbacks));
    }
};

} // namespace

extern "C" Q_DECL_EXPORT const tolvi::MediaPlayback *tolvi_media_playback_v1()
{
    static const ModulePlayback playback;
    return &playback;
}
