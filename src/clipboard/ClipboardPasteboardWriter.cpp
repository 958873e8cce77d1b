/*
 * Puts a stored history item back on a pasteboard: write clears it, writeByKind picks the form
 * from the item's kind and finds media under the storages' base directories, and only a write that
 * succeeds hands its change count to the tracker.
 */
#include "clipboard/ClipboardPasteboardWriter.h"

#include "models/ClipboardItem.h"
#include "platform/Pasteboard.h"
#include "platform/linux/files/RegularFile.h"

namespace tolvi {

// A null tracker is replaced by a new one, so m_ownWriteTracker is never null; others reach it
// through ownWriteTracker().
ClipboardPasteboardWriter::ClipboardPasteboardWriter(
    ImageStorage imageStorage, VideoStorage videoStorage, AudioStorage audioStorage,
    std::shared_ptr<OwnWriteTracker> ownWriteTracker)
    : m_imageStorage(std::move(imageStorage))
    , m_videoStorage(std::move(videoStorage))
    , m_audioStorage(std::move(audioStorage))
    , m_ownWriteTracker(ownWriteTracker ? std::move(ownWriteTracker)
                                        : std::make_shared<OwnWriteTracker>())
{
}

bool ClipboardPasteboardWriter::write(const ClipboardItem &item, Pasteboard &pasteboard) const
{
    pasteboard.clearContents();
    if (!writeByKind(item, pasteboard))
        return false;
    // Read after the write, so the tracker holds the count this write produced.
    m_ownWriteTracker->markOwnWrite(pasteboard.changeCount());
    return true;
}

bool ClipboardPasteboardWriter::writeByKind(const ClipboardItem &item, Pasteboard &pasteboard) const
{
    switch (item.kind) {
    case ClipboardItemKind::text:
    case ClipboardItemKind::file:
    case ClipboardItemKind::color:
    case ClipboardItemKind::email:
    case ClipboardItemKind::code:
        // An item without textContent writes nothing and returns false, leaving the pasteboard
        // cleared.
        if (!item.textContent)
            return false;
        return pasteboard.write({{PasteboardType::string, item.textContent->toUtf8()}});
    case ClipboardItemKind::link: {
        if (!item.url)
            return false;
        // A selection has one owner at a time, so both forms go in one write.
        const QByteArray bytes = item.url->toUtf8();
        return pasteboard.write({{PasteboardType::url, bytes}, {PasteboardType::string, bytes}});
    }
    case ClipboardItemKind::image: {
        if (!item.imageRelativePath)
            return false;
        const std::optional<QByteArray> bytes =
            RegularFile::readAll(m_imageStorage.baseDirectory() + u'/' + *item.imageRelativePath);
        // A missing or unreadable stored file gives no bytes, so the write fails with the
        // pasteboard empty.
        if (!bytes)
            return false;
        return pasteboard.write({{PasteboardType::png, *bytes}});
    }
    case ClipboardItemKind::video:
        if (!item.videoRelativePath)
            return false;
        // Offered as a file URL to the stored copy, not as bytes, so a paste reads that copy where
        // it lies.
        return pasteboard.writeFileURLs(
            {QUrl::fromLocalFile(m_videoStorage.baseDirectory() + u'/' + *item.videoRelativePath)});
    case ClipboardItemKind::audio:
        if (!item.audioRelativePath)
            return false;
        return pasteboard.writeFileURLs(
            {QUrl::fromLocalFile(m_audioStorage.baseDirectory() + u'/' + *item.audioRelativePath)});
    }
    // Reached only for a kind value outside the cases above.
    return false;
}

} // namespace tolvi
