/*
 * Gives the program one media codecs library, loaded lazily. standard() builds a single
 * process-wide instance from standardCandidatePaths(). codecs() makes its one load attempt under a
 * once flag on the first call and keeps both the library handle and the codec table the entry
 * point returns. Every later call returns the stored pointer without trying again, so a failed
 * first attempt leaves it null.
 */
#include "platform/linux/MediaCodecsModule.h"

#include "platform/linux/ModuleLibrary.h"

#include <QLibrary>

namespace tolvi {

MediaCodecsModule::MediaCodecsModule(QStringList candidatePaths)
    : m_candidatePaths(std::move(candidatePaths))
{
}

// The library stays loaded: a decoder handed out earlier may still be in use.
MediaCodecsModule::~MediaCodecsModule() = default;

MediaCodecsModule &MediaCodecsModule::standard()
{
    static MediaCodecsModule module(standardCandidatePaths());
    return module;
}

QStringList MediaCodecsModule::standardCandidatePaths()
{
#ifdef TOLVI_MEDIA_CODECS_BUILD_PATH
    const QString buildPath = QStringLiteral(TOLVI_MEDIA_CODECS_BUILD_PATH);
#else
    // Without the build-time macro the build path is empty, and only the standard locations
    // remain.
    const QString buildPath;
#endif
    return ModuleLibrary::standardCandidatePaths(QStringLiteral("libtolvi_media_codecs.so"),
                                                 buildPath);
}

const MediaCodecs *MediaCodecsModule::codecs()
{
    std::call_once(m_loadOnce, [this] {
        m_library = ModuleLibrary::loadFirst(
            m_candidatePaths, "libtolvi_media_codecs.so", mediaCodecsEntryPoint,
            [this](void (*entry)()) {
                // The entry is cast to its real signature and called; a null table counts as a
                // failed load.
                m_codecs = reinterpret_cast<MediaCodecsEntry>(entry)();
                return m_codecs != nullptr;
            },
            "Media codecs unavailable, video thumbnails and HEIC/HEIF images will not decode:");
    });
    return m_codecs;
}

} // namespace tolvi
