#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace tolvi {

class AudioStorage;
class ClipboardRepository;
class HistoryMedia;
class ImageStorage;
class VideoStorage;

// Keeps the history within the user's limits: prunes unpinned rows by age and count, then
// moves every media file that no remaining row names to the Trash (which also collects
// files left by a capture whose database write failed).
namespace HistoryRetention {

// Never throws: a failed prune still lets the orphan clean-up run against the rows that
// are there; a failed read skips all file work. Both are logged as warnings.
//
// A sweep that runs beside the captures (on a thread of its own) passes the time from which
// media files are spared: a capture writes its file before it stores the row, so a file
// that arrived since then may belong to a row the sweep could not see yet. `afterPrune` runs
// once the rows are pruned (or the prune failed), before the media files are looked at:
// from then on the sweep no longer holds the history's write lock for long.
void sweep(qint64 configuredMaxCount, std::optional<double> configuredMaxAge,
           ClipboardRepository &repository, const ImageStorage &imageStorage,
           const VideoStorage &videoStorage, const AudioStorage &audioStorage,
           const QDateTime &sparingFilesChangedSince = {});
void sweep(qint64 configuredMaxCount, std::optional<double> configuredMaxAge,
           ClipboardRepository &repository, const HistoryMedia &media,
           const QDateTime &sparingFilesChangedSince = {},
           const std::function<void()> &afterPrune = {});

// Whether a sweep could remove anything at all: the history holds an item, or a media
// folder holds a file (an orphan of a failed capture counts). A history without either has
// nothing a sweep could prune or clean up. Throws what reading the history throws.
bool hasAnythingToSweep(ClipboardRepository &repository, const HistoryMedia &media);
bool hasAnythingToSweep(ClipboardRepository &repository, const ImageStorage &imageStorage,
                        const VideoStorage &videoStorage, const AudioStorage &audioStorage);

// Logs what a sweep of a history without items or media files logs, for a sweep that was
// not run since hasAnythingToSweep() said there was nothing.
void reportNothingToSweep();

} // namespace HistoryRetention
} // namespace tolvi
