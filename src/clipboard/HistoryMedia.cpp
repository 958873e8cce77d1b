#include "clipboard/HistoryMedia.h"

#include "database/ClipboardRepository.h"
#include "models/ClipboardItem.h"

namespace tolvi {

namespace {

// The file that stands for the item's media (the picture, the video, the audio copy), as
// a field of any item; none for kinds without media.
std::optional<QString> ClipboardItem::*mainFile(ClipboardItemKind kind)
{
    switch (kind) {
    case ClipboardItemKind::image:
        return &ClipboardItem::imageRelativePath;
    case ClipboardItemKind::video:
        return &ClipboardItem::videoRelativePath;
    case ClipboardItemKind::audio:
        return &ClipboardItem::audioRelativePath;
    default:
        return nullptr;
    }
}

} // namespace

HistoryMedia::HistoryMedia(ImageStorage images, VideoStorage videos, AudioStorage audio)
    : m_images(std::move(images)), m_videos(std::move(videos)), m_audio(std::move(audio))
{
}

template <typename Visit>
void HistoryMedia::forEachFile(const ClipboardItem &item, Visit &&visit) const
{
    const auto visitIfNamed = [&](const auto &storage, const std::optional<QString> &path) {
        if (path)
            visit(storage, *path);
    };
    switch (item.kind) {
    case ClipboardItemKind::image:
        visitIfNamed(m_images, item.imageRelativePath);
        visitIfNamed(m_images, item.thumbnailRelativePath);
        break;
    case ClipboardItemKind::video:
        visitIfNamed(m_videos, item.videoRelativePath);
        visitIfNamed(m_videos, item.thumbnailRelativePath);
        break;
    case ClipboardItemKind::audio:
        visitIfNamed(m_audio, item.audioRelativePath);
        break;
    default:
        break; // no media
    }
}

void HistoryMedia::trashFilesOf(const ClipboardItem &item) const
{
    forEachFile(item, [](const auto &storage, const QString &path) { storage.deleteFile(path); });
}

void HistoryMedia::discardDuplicateOf(const ClipboardItem &built, const ClipboardItem &stored) const
{
    const std::optional<QString> ClipboardItem::*main = mainFile(built.kind);
    if (!main || !(built.*main) || built.*main == stored.*main)
        return; // no files written, or the stored row took them as its own
    forEachFile(built,
                [](const auto &storage, const QString &path) { storage.discardOwnFile(path); });
}

void HistoryMedia::trashOrphans(const StoredMediaReferences &kept,
                                const QDateTime &sparingChangedSince) const
{
    m_images.deleteOrphans(kept.images, sparingChangedSince);
    m_videos.deleteOrphans(kept.videos, sparingChangedSince);
    m_audio.deleteOrphans(kept.audio, sparingChangedSince);
}

} // namespace tolvi
