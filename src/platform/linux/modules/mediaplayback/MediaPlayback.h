#pragma once

#include "platform/linux/modules/ModuleDescription.h"
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

namespace tolvi {

// One player of one local file, made by the media-playback module.
// Its callbacks run on the thread that made it, from inside the player's own work: a
// callback may destroy the player.
class MediaPlayer
{
public:
    struct Callbacks
    {
        std::function<void(bool playing)> playingChanged;
        std::function<void()> positionChanged;
        std::function<void(const QImage &frame)> frameShown; // video players only
        std::function<void()> failed;                        // unreadable or unsupported file
    };

    // Stops playing: a player that is gone is silent.
    virtual ~MediaPlayer() = default;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // In milliseconds; the duration is 0 while unknown.
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
};

// Playing audio and video files. It lives in a module of its own because the media
// framework and the sound-server libraries it brings are large and most runs never play
// anything: they are loaded the first time a preview needs them.
class MediaPlayback
{
public:
    virtual ~MediaPlayback() = default;
    // False, quietly, when no sound server is running.
    virtual bool hasAudioOutput() const = 0;
    // Calls `changed` on `context`'s thread whenever audio outputs come or go, for as long as
    // `context` exists; does nothing while no sound server is running (ask hasAudioOutput()
    // again later).
    virtual void watchAudioOutputs(QObject *context, std::function<void()> changed) const = 0;
    // A player of the file at `path` (absolute). Its sound goes to the default output when
    // there is one; `withVideo` delivers the frames to `frameShown`. Nothing plays yet.
    virtual std::unique_ptr<MediaPlayer> makePlayer(const QString &path, bool withVideo,
                                                    MediaPlayer::Callbacks callbacks) const = 0;

    // Made by this module; without it, audio and video previews show their files without
    // playing them.
    static constexpr ModuleDescription module{
        "libtolvi_media_playback.so", "tolvi_media_playback_v1",
        "Media playback unavailable, audio and video previews will not play:"};
};

} // namespace tolvi
