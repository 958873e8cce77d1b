#include "clipboard/HistoryRetention.h"

#include "clipboard/AudioStorage.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/VideoStorage.h"
#include "database/ClipboardRepository.h"
#include "system/TolviLog.h"

#include <QStringList>

#include <exception>

namespace tolvi::HistoryRetention {

namespace {

const QString service = QStringLiteral("HistoryRetention");

QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// A list of strings as the log shows one: ["a", "b"], quotes and backslashes escaped.
QString quotedList(const QSet<QString> &paths)
{
    QStringList sorted(paths.begin(), paths.end());
    sorted.sort();
    QStringList quoted;
    for (QString path : sorted) {
        path.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'"', QStringLiteral("\\\""))
            .replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\r', QStringLiteral("\\r"))
            .replace(u'\t', QStringLiteral("\\t"));
        quoted.append(u'"' + path + u'"');
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

} // namespace

void sweep(qint64 configuredMaxCount, std::optional<double> configuredMaxAge,
           ClipboardRepository &repository, const ImageStorage &imageStorage,
           const VideoStorage &videoStorage, const AudioStorage &audioStorage)
{
    try {
        repository.runRetentionSweep(configuredMaxCount, configuredMaxAge);
    } catch (const std::exception &error) {
        TolviLog::warning(
            [&] { return QStringLiteral("runRetentionSweep DB sweep threw: ") + describe(error); },
            service, LogCategories::retention);
    }

    ClipboardItemList remaining;
    try {
        remaining = repository.fetchAll();
    } catch (const std::exception &error) {
        // Without the rows every file would look orphaned: touch none.
        TolviLog::warning(
            [&] {
                return QStringLiteral("fetchAll threw, skipping orphan cleanup: ") +
                       describe(error);
            },
            service, LogCategories::retention);
        return;
    }

    QSet<QString> keptImages, keptVideos, keptAudio;
    int imageItems = 0, videoItems = 0, audioItems = 0;
    for (const ClipboardItem &item : remaining) {
        switch (item.kind) {
        case ClipboardItemKind::image:
            ++imageItems;
            if (item.imageRelativePath)
                keptImages.insert(*item.imageRelativePath);
            if (item.thumbnailRelativePath)
                keptImages.insert(*item.thumbnailRelativePath);
            break;
        case ClipboardItemKind::video:
            ++videoItems;
            if (item.videoRelativePath)
                keptVideos.insert(*item.videoRelativePath);
            if (item.thumbnailRelativePath)
                keptVideos.insert(*item.thumbnailRelativePath);
            break;
        case ClipboardItemKind::audio:
            ++audioItems;
            if (item.audioRelativePath)
                keptAudio.insert(*item.audioRelativePath);
            break;
        default:
            break;
        }
    }

    TolviLog::debug(
        [&] {
            return QStringLiteral("retention sweep: remaining=%1 imageItems=%2 videoItems=%3 "
                                  "audioItems=%4 keptImagePaths=%5 keptVideoPaths=%6 "
                                  "keptAudioPaths=%7")
                .arg(remaining.size())
                .arg(imageItems)
                .arg(videoItems)
                .arg(audioItems)
                .arg(quotedList(keptImages), quotedList(keptVideos), quotedList(keptAudio));
        },
        service, LogCategories::retention);

    imageStorage.deleteOrphans(keptImages);
    videoStorage.deleteOrphans(keptVideos);
    audioStorage.deleteOrphans(keptAudio);
}

} // namespace tolvi::HistoryRetention
