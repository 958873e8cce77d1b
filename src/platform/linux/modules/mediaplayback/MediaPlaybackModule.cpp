/*
 * Builds the single shared MediaPlaybackModule on the first call to standard(), from the standard
 * candidate paths for the library's file name plus a build-tree path when one is compiled in.
 */
#include "platform/linux/modules/mediaplayback/MediaPlaybackModule.h"

namespace tolvi {

template <> MediaPlaybackModule &MediaPlaybackModule::standard()
{
#ifdef TOLVI_MEDIA_PLAYBACK_BUILD_PATH
    const QString buildPath = QStringLiteral(TOLVI_MEDIA_PLAYBACK_BUILD_PATH);
#else
    // Empty when TOLVI_MEDIA_PLAYBACK_BUILD_PATH is not defined.
    const QString buildPath;
#endif
    static MediaPlaybackModule module(
        ModuleLibrary::standardCandidatePaths(QString::fromLatin1(mediaPlaybackModule.fileName),
                                              buildPath),
        mediaPlaybackModule);
    return module;
}

} // namespace tolvi
