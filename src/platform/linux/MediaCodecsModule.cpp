#include "platform/linux/MediaCodecsModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QtDebug>

namespace tolvi {

namespace {
constexpr char moduleFileName[] = "libtolvi_media_codecs.so";
}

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
    QStringList paths;
    if (QCoreApplication::instance()) {
        const QDir programFolder(QCoreApplication::applicationDirPath());
        paths << programFolder.filePath(moduleFileName);
#ifdef TOLVI_MEDIA_CODECS_INSTALL_DIR
        // Where cmake --install puts it: lib/tolvi beside the program's bin folder.
        paths << QDir::cleanPath(programFolder.filePath(
            QStringLiteral(TOLVI_MEDIA_CODECS_INSTALL_DIR "/") + QLatin1String(moduleFileName)));
#endif
    }
#ifdef TOLVI_MEDIA_CODECS_BUILD_PATH
    // Tests, benchmarks and the program run from the build tree find it where it was built.
    paths << QStringLiteral(TOLVI_MEDIA_CODECS_BUILD_PATH);
#endif
    return paths;
}

const MediaCodecs *MediaCodecsModule::codecs()
{
    std::call_once(m_loadOnce, [this] { load(); });
    return m_codecs;
}

void MediaCodecsModule::load()
{
    QStringList failures;
    for (const QString &path : m_candidatePaths) {
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load()) {
            failures << library->errorString();
            continue;
        }
        const auto entry =
            reinterpret_cast<MediaCodecsEntry>(library->resolve(mediaCodecsEntryPoint));
        const MediaCodecs *codecs = entry ? entry() : nullptr;
        if (!codecs) {
            failures << QStringLiteral("%1: no %2").arg(path, QLatin1String(mediaCodecsEntryPoint));
            library->unload();
            continue;
        }
        m_library = std::move(library);
        m_codecs = codecs;
        return;
    }
    if (m_candidatePaths.isEmpty())
        failures << QStringLiteral("no place to look for %1").arg(QLatin1String(moduleFileName));
    qWarning().noquote() << "Media codecs unavailable, video thumbnails and HEIC/HEIF images "
                            "will not decode:"
                         << failures.join(QStringLiteral("; "));
}

} // namespace tolvi
