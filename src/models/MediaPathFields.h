#pragma once

#include "models/ClipboardItem.h"

#include <optional>

namespace tolvi {

// Which fields of an item name its media files, by the media its kind keeps
// (traitsOf(kind).media): an image its picture and thumbnail, a video its copy and
// thumbnail, an audio item its copy. Kinds without media have no media files, whatever their
// path fields hold. All files of an item lie in the one media folder of its kind; paths are
// relative to the data folder.
struct MediaPathFields
{
    using Field = std::optional<QString> ClipboardItem::*;

    // The file that stands for the media: the picture, the video copy or the audio copy.
    Field main = nullptr;
    Field thumbnail = nullptr;

    static constexpr MediaPathFields of(ClipboardItemKind kind)
    {
        switch (traitsOf(kind).media) {
        case KindMedia::image:
            return {&ClipboardItem::imageRelativePath, &ClipboardItem::thumbnailRelativePath};
        case KindMedia::video:
            return {&ClipboardItem::videoRelativePath, &ClipboardItem::thumbnailRelativePath};
        case KindMedia::audio:
            return {&ClipboardItem::audioRelativePath, nullptr};
        case KindMedia::none:
            break;
        }
        return {};
    }
};

// Calls visit(path) for each media file the item names, its main file first.
template <typename Visit> void forEachMediaPath(const ClipboardItem &item, Visit &&visit)
{
    const MediaPathFields fields = MediaPathFields::of(item.kind);
    for (const MediaPathFields::Field field : {fields.main, fields.thumbnail}) {
        if (field && item.*field)
            visit(*(item.*field));
    }
}

} // namespace tolvi
