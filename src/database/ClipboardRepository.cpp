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

std::optional<ClipboardItem> ClipboardRepository::fetchItem(qint64 id, int textLength)
{
    for (ClipboardItem &item : fetchAll()) {
        if (item.id != id)
            continue;
        if (textLength > 0 && item.textContent && item.textContent->size() > textLength) {
            item.textContent->truncate(textLength);
            item.textIsCut = true;
        }
        return item;
    }
    return std::nullopt;
}

StoredMediaReferences ClipboardRepository::fetchMediaReferences()
{
    StoredMediaReferences references;
    for (const ClipboardItem &item : fetchAll())
        references.add(item);
    return references;
}

} // namespace tolvi
