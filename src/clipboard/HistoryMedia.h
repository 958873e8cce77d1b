#pragma once

#include "clipboard/AudioStorage.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/VideoStorage.h"

#include <QDateTime>

namespace tolvi {

struct ClipboardItem;
struct StoredMediaReferences;

// The media files of the history's items, and how they leave the data folder. The one place
// that knows which files belong to an item and where they lie: an image its picture and
// thumbnail in "Images", a video its copy and thumbnail in "Videos", an audio item its copy
// in "Audio"; other kinds have none (the fields are read through MediaPathFields, which the
// database's StoredMediaReferences reads too). Used by the capture, the panel's delete and
// clear, the retention sweep, and the start-up check whether a sweep has anything to do.
// A plain value over the three storages; copies work on the same folders.
class HistoryMedia
{
public:
    HistoryMedia(ImageStorage images, VideoStorage videos, AudioStorage audio);

    const ImageStorage &images() const { return m_images; }
    const VideoStorage &videos() const { return m_videos; }
    const AudioStorage &audio() const { return m_audio; }

    // Whether any of the three folders holds a file, an orphan or a hidden one too.
    bool holdsAnyFile() const;

    // Moves the item's media files to the Trash; for after its row is gone.
    void trashFilesOf(const ClipboardItem &item) const;
    // The capture wrote files for `built`, but the history kept `stored`, an older row of the
    // same content: unless they are that row's own, the files are a second copy no item
    // names, and are removed without going to the Trash.
    void discardDuplicateOf(const ClipboardItem &built, const ClipboardItem &stored) const;
    // The capture wrote files for `built`, but it could not be stored: no item names them,
    // and they are removed at once without going to the Trash.
    void discardFilesOf(const ClipboardItem &built) const;
    // Moves every file of the three folders that no stored row names to the Trash (removing
    // the unfinished writes among them), sparing the files that came (or changed) at
    // `sparingChangedSince` or later.
    void trashOrphans(const StoredMediaReferences &kept,
                      const QDateTime &sparingChangedSince = {}) const;

private:
    // Calls visit(storage, path) for each media file the item names.
    template <typename Visit> void forEachFile(const ClipboardItem &item, Visit &&visit) const;

    ImageStorage m_images;
    VideoStorage m_videos;
    AudioStorage m_audio;
};

} // namespace tolvi
