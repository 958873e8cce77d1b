/*
 * Holds the three media storages by value and sends each per-item file operation to the storage
 * that matches the item's kind. forEachFile is the single dispatch point: traitsOf(kind).media
 * picks the storage, forEachMediaPath yields the item's paths, and trashing, discarding and
 * duplicate handling differ only in the storage call they pass. Orphan clean-up instead goes to
 * all three storages with the same set of kept paths and the same spare time.
 */
#include "clipboard/HistoryMedia.h"

#include "database/ClipboardRepository.h"
#include "models/ClipboardItem.h"
#include "models/MediaPathFields.h"

namespace tolvi {

HistoryMedia::HistoryMedia(ImageStorage images, VideoStorage videos, AudioStorage audio)
    : m_images(std::move(images)), m_videos(std::move(videos)), m_audio(std::move(audio))
{
}

template <typename Visit>
void HistoryMedia::forEachFile(const ClipboardItem &item, Visit &&visit) const
{
    const auto visitIn = [&](const auto &storage) {
        forEachMediaPath(item, [&](const QString &path) { visit(storage, path); });
    };
    // Kinds without media match none and visit nothing, so every file operation on a text item
    // does nothing.
    switch (traitsOf(item.kind).media) {
    case KindMedia::image:
        visitIn(m_images);
        break;
    case KindMedia::video:
        visitIn(m_videos);
        break;
    case KindMedia::audio:
        visitIn(m_audio);
        break;
    case KindMedia::none:
        break;
    }
}

bool HistoryMedia::holdsAnyFile() const
{
    return m_images.holdsAnyFile() || m_videos.holdsAnyFile() || m_audio.holdsAnyFile();
}

void HistoryMedia::trashFilesOf(const ClipboardItem &item) const
{
    // deleteFile here, while the discard methods below use discardOwnFile.
    forEachFile(item, [](const auto &storage, const QString &path) { storage.deleteFile(path); });
}

void HistoryMedia::discardDuplicateOf(const ClipboardItem &built, const ClipboardItem &stored) const
{
    // main points to the member that holds the kind's primary file path; kinds without one yield
    // no pointer.
    const MediaPathFields::Field main = MediaPathFields::of(built.kind).main;
    if (!main || !(built.*main) || built.*main == stored.*main)
        return; // no files written, or the stored row took them as its own
    forEachFile(built,
                [](const auto &storage, const QString &path) { storage.discardOwnFile(path); });
}

void HistoryMedia::discardFilesOf(const ClipboardItem &built) const
{
    forEachFile(built,
                [](const auto &storage, const QString &path) { storage.discardOwnFile(path); });
}

void HistoryMedia::trashOrphans(const StoredMediaReferences &kept,
                                const QDateTime &sparingChangedSince) const
{
    // The three storages are swept in turn, each against its own set of kept paths.
    m_images.deleteOrphans(kept.images, sparingChangedSince);
    m_videos.deleteOrphans(kept.videos, sparingChangedSince);
    m_audio.deleteOrphans(kept.audio, sparingChangedSince);
}

} // namespace tolvi
