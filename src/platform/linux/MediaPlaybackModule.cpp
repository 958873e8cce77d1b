#include "platform/linux/MediaPlaybackModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QtDebug>

namespace tolvi {

namespace {
constexpr char moduleFileName[] = "libtolvi_media_playback.so";
}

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
    QStringList paths;
    if (QCoreApplication::instance()) {
        const QDir programFolder(QCoreApplication::applicationDirPath());
        paths << programFolder.filePath(moduleFileName);
#ifdef TOLVI_MODULE_INSTALL_DIR
        // Where cmake --install puts it: lib/tolvi beside the program's bin folder.
        paths << QDir::cleanPath(programFolder.filePath(
            QStringLiteral(TOLVI_MODULE_INSTALL_DIR "/") + QLatin1String(moduleFileName)));
#endif
    }
#ifdef TOLVI_MEDIA_PLAYBACK_BUILD_PATH
    // Tests, benchmarks and the program run from the build tree find it where it was built.
    paths << QStringLiteral(TOLVI_MEDIA_PLAYBACK_BUILD_PATH);
#endif
    return paths;
}

const MediaPlayback *MediaPlaybackModule::playback()
{
    std::call_once(m_loadOnce, [this] { load(); });
    return m_playback;
}

void MediaPlaybackModule::load()
{
    QStringList failures;
    for (const QString &path : m_candidatePaths) {
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load()) {
            failures << library->errorString();
            continue;
        }
        const auto entry =
            reinterpret_cast<MediaPlaybackEntry>(library->resolve(mediaPlaybackEntryPoint));
        const MediaPlayback *playback = entry ? entry() : nullptr;
        if (!playback) {
            failures << QStringLiteral("%1: no %2").arg(path, QLatin1String(mediaPlaybackEntryPoint));
            library->unload();
            continue;
        }
        m_library = std::move(library);
        m_playback = playback;
        return;
    }
    if (m_candidatePaths.isEmpty())
        failures << QStringLiteral("no place to look for %1").arg(QLatin1String(moduleFileName));
    qWarning().noquote() << "Media playback unavailable, audio and video previews will not play:"
                         << failures.join(QStringLiteral("; "));
}

} // namespace tolvi
