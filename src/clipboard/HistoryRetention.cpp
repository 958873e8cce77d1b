/*
 * Keeps the history within its limits in two phases. First runRetentionSweep prunes rows, then the
 * media references of the remaining rows are read and every other file is trashed. Each phase
 * catches std::exception and logs a warning, so a failed prune still leads to clean-up, but a
 * failed read returns before any file is touched. The overloads that take three storages wrap them
 * in a HistoryMedia and forward. logRemaining writes one debug line of counts and sorted, escaped
 * path lists, and reportNothingToSweep reuses it with default-built references.
 */
#include "clipboard/HistoryRetention.h"

#include "clipboard/HistoryMedia.h"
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
    // Sorting makes the logged list independent of QSet's iteration order: {"b", "a"} is logged as
    // ["a", "b"].
    QStringList sorted(paths.begin(), paths.end());
    sorted.sort();
    QStringList quoted;
    for (QString path : sorted) {
        // Backslashes are escaped first, so the backslashes added by the later escapes are not
        // doubled again; a"b becomes "a\"b".
        path.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'"', QStringLiteral("\\\""))
            .replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\r', QStringLiteral("\\r"))
            .replace(u'\t', QStringLiteral("\\t"));
        quoted.append(u'"' + path + u'"');
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

void logRemaining(const StoredMediaReferences &kept)
{
    TolviLog::debug(
        [&] {
            return QStringLiteral("retention sweep: remaining=%1 imageItems=%2 videoItems=%3 "
                                  "audioItems=%4 keptImagePaths=%5 keptVideoPaths=%6 "
                                  "keptAudioPaths=%7")
                .arg(kept.itemCount)
                .arg(kept.imageItems)
                .arg(kept.videoItems)
                .arg(kept.audioItems)
                .arg(quotedList(kept.images), quotedList(kept.videos), quotedList(kept.audio));
        },
        service, LogCategories::retention);
}

} // namespace

void reportNothingToSweep()
{
    logRemaining(StoredMediaReferences{});
}

bool hasAnythingToSweep(ClipboardRepository &repository, const HistoryMedia &media)
{
    // At most one row is asked for, which is enough to tell whether any exists. The repository is
    // checked first, so the folders are only looked at when the history is empty.
    return !repository.fetchFirstSummaries(1).isEmpty() || media.holdsAnyFile();
}

bool hasAnythingToSweep(ClipboardRepository &repository, const ImageStorage &imageStorage,
                        const VideoStorage &videoStorage, const AudioStorage &audioStorage)
{
    return hasAnythingToSweep(repository, HistoryMedia(imageStorage, videoStorage, audioStorage));
}

void sweep(qint64 configuredMaxCount, std::optional<double> configuredMaxAge,
           ClipboardRepository &repository, const ImageStorage &imageStorage,
           const VideoStorage &videoStorage, const AudioStorage &audioStorage,
           const QDateTime &sparingFilesChangedSince)
{
    sweep(configuredMaxCount, configuredMaxAge, repository,
          HistoryMedia(imageStorage, videoStorage, audioStorage), sparingFilesChangedSince);
}

void sweep(qint64 configuredMaxCount, std::optional<double> configuredMaxAge,
           ClipboardRepository &repository, const HistoryMedia &media,
           const QDateTime &sparingFilesChangedSince, const std::function<void()> &afterPrune)
{
    try {
        // A failed prune is only logged, and the sweep goes on to the file phase with whatever
        // rows are there.
        repository.runRetentionSweep(configuredMaxCount, configuredMaxAge);
    } catch (const std::exception &error) {
        TolviLog::warning(
            [&] { return QStringLiteral("runRetentionSweep DB sweep threw: ") + describe(error); },
            service, LogCategories::retention);
    }
    // An empty std::function is skipped; the overload that takes three storages always passes
    // none.
    if (afterPrune)
        afterPrune();

    StoredMediaReferences kept;
    try {
        // The references are read after the prune, so the files of rows just removed count as
        // orphans in this same sweep.
        kept = repository.fetchMediaReferences();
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

    logRemaining(kept);
    // The spare time passes on unchanged; the default empty QDateTime comes from the header's
    // default argument.
    media.trashOrphans(kept, sparingFilesChangedSince);
}

} // namespace tolvi::HistoryRetention
