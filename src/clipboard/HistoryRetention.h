#pragma once

#include <QtGlobal>

#include <optional>

namespace tolvi {

class AudioStorage;
class ClipboardRepository;
class ImageStorage;
class VideoStorage;

// Keeps the history within the user's limits: prunes unpinned rows by age and count, then
// moves every media file that no remaining row names to the Trash (which also collects
// files left by a capture whose database write failed).
namespace HistoryRetention {

// Never throws: a failed prune still lets the orphan clean-up run against the rows that
// are there; a failed read skips all file work. Both are logged as warnings.
void sweep(qint64 configuredMaxCount, std::optional<double> configuredMaxAge,
           ClipboardRepository &repository, const ImageStorage &imageStorage,
           const VideoStorage &videoStorage, const AudioStorage &audioStorage);

} // namespace HistoryRetention
} // namespace tolvi
