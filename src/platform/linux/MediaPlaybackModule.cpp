/*
 * Finds and loads the playback module lazily. standard() builds one process-wide instance from the
 * standard candidate paths. playback() loads the first candidate whose entry point returns a
 * non-null table and caches that result, null included, for every later call.
 */
#include "platform/linux/MediaPlaybackModule.h"

#include "platform/linux/ModuleLibrary.h"

#include <QLibrary>

namespace tolvi {

MediaPlaybackModule::MediaPlaybackModule(QStringList candidatePaths)
    : m_candidatePaths(std::move(candidatePaths))
{
}

// The library stays loaded: a player handed out earlier may still be in use.
MediaPlaybackModule::~MediaPlaybackModule() = default;

MediaPlaybackModule &MediaPlaybackModule::standard()
{
    static MediaPlaybackModule module(standardCandidatePaths());
    return module;
}

QStringList MediaPlaybackModule::standardCandidatePaths()
{
#ifdef TOLVI_MEDIA_PLAYBACK_BUILD_PATH
    const QString buildPath = QStringLiteral(TOLVI_MEDIA_PLAYBACK_BUILD_PATH);
#else
    const QString buildPath;
#endif
    return ModuleLibrary::standardCandidatePaths(QStringLiteral("libtolvi_media_playback.so"),
                                                 buildPath);
}

const MediaPlayback *MediaPlaybackModule::playback()
{
    // call_once makes concurrent first callers wait for a single load. loadFirst reports failure
    // by returning null rather than throwing, so a failed load is never retried and m_playback
    // stays null for the run.
    std::call_once(m_loadOnce, [this] {
        m_library = ModuleLibrary::loadFirst(
            m_candidatePaths, "libtolvi_media_playback.so", mediaPlaybackEntryPoint,
            [this](void (*entry)()) {
                m_playback = reinterpret_cast<MediaPlaybackEntry>(entry)();
                return m_playback != nullptr;
            },
            "Media playback unavailable, audio and video previews will not play:");
    });
    return m_playback;
}

} // namespace tolvi
