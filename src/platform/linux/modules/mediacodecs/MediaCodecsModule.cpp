/*
 * Builds the single shared MediaCodecsModule on the first call to standard(), from the standard
 * candidate paths for the library's file name plus a build-tree path when one is compiled in.
 */
#include "platform/linux/modules/mediacodecs/MediaCodecsModule.h"

namespace tolvi {

template <> MediaCodecsModule &MediaCodecsModule::standard()
{
#ifdef TOLVI_MEDIA_CODECS_BUILD_PATH
    const QString buildPath = QStringLiteral(TOLVI_MEDIA_CODECS_BUILD_PATH);
#else
    // Empty when TOLVI_MEDIA_CODECS_BUILD_PATH is not defined.
    const QString buildPath;
#endif
    static MediaCodecsModule module(ModuleLibrary::standardCandidatePaths(
                                        QString::fromLatin1(mediaCodecsModule.fileName), buildPath),
                                    mediaCodecsModule);
    return module;
}

} // namespace tolvi
