#pragma once

#include "platform/linux/MediaPlayback.h"

#include <QStringList>

#include <memory>
#include <mutex>

class QLibrary;

namespace tolvi {

// Loads the media-playback module the first time playback is asked for, never before, and
// keeps it loaded for the rest of the run. When the module is missing or does not fit, the
// reason is warned about once and every later call answers "no playback": audio and video
// previews then show their files without playing them.
class MediaPlaybackModule
{
public:
    // Tried in order; the first that loads wins.
    explicit MediaPlaybackModule(QStringList candidatePaths);
    ~MediaPlaybackModule();
    MediaPlaybackModule(const MediaPlaybackModule &) = delete;
    MediaPlaybackModule &operator=(const MediaPlaybackModule &) = delete;

    // The program's module: beside the executable, where cmake --install puts it, else
    // where the build put it.
    static MediaPlaybackModule &standard();
    static QStringList standardCandidatePaths();

    // Null when the module cannot be loaded.
    const MediaPlayback *playback();

private:
    const QStringList m_candidatePaths;
    std::once_flag m_loadOnce;
    std::unique_ptr<QLibrary> m_library;
    const MediaPlayback *m_playback = nullptr;
};

} // namespace tolvi
