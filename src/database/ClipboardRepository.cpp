#include "database/ClipboardRepository.h"

namespace tolvi {

void StoredMediaReferences::add(const ClipboardItem &item)
{
    ++itemCount;
    switch (item.kind) {
    case ClipboardItemKind::image:
        ++imageItems;
        if (item.imageRelativePath)
            images.insert(*item.imageRelativePath);
        if (item.thumbnailRelativePath)
            images.insert(*item.thumbnailRelativePath);
        break;
    case ClipboardItemKind::video:
        ++videoItems;
        if (item.videoRelativePath)
            videos.insert(*item.videoRelativePath);
        if (item.thumbnailRelativePath)
            videos.insert(*item.thumbnailRelativePath);
        break;
    case ClipboardItemKind::audio:
        ++audioItems;
        if (item.audioRelativePath)
            audio.insert(*item.audioRelativePath);
        break;
    default:
        break;
    }
}

StoredMediaReferences ClipboardRepository::fetchMediaReferences()
{
    StoredMediaReferences references;
    for (const ClipboardItem &item : fetchAll())
        references.add(item);
    return references;
}

} // namespace tolvi
