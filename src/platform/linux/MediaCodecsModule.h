#pragma once

#include "platform/linux/MediaCodecs.h"

#include <QStringList>

#include <memory>
#include <mutex>

class QLibrary;

namespace tolvi {

// Loads the media-codecs module the first time a decoder is asked for, never before, and
// keeps it loaded for the rest of the run. When the module is missing or does not fit, the
// reason is warned about once and every later call answers "no codecs", so that videos and
// HEIF images then fail the way an undecodable file does.
class MediaCodecsModule
{
public:
    // Tried in order; the first that loads wins.
    explicit MediaCodecsModule(QStringList candidatePaths);
    ~MediaCodecsModule();
    MediaCodecsModule(const MediaCodecsModule &) = delete;
    MediaCodecsModule &operator=(const MediaCodecsModule &) = delete;

    // The program's module: beside the executable, else where the build put it.
    static MediaCodecsModule &standard();
    static QStringList standardCandidatePaths();

    // Null when the module cannot be loaded. Safe to call from any thread.
    const MediaCodecs *codecs();

private:
    const QStringList m_candidatePaths;
    std::once_flag m_loadOnce;
    std::unique_ptr<QLibrary> m_library;
    const MediaCodecs *m_codecs = nullptr;
};

} // namespace tolvi
