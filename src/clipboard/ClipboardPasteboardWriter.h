#pragma once

#include "clipboard/AudioStorage.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/OwnWriteTracker.h"
#include "clipboard/VideoStorage.h"

#include <memory>

namespace tolvi {

class Pasteboard;
struct ClipboardItem;

// Puts a history item back on a pasteboard in the form other applications paste, and
// tells the shared tracker the change count of that write so the monitor skips it.
// The storages serve only for their base directory, to find the item's media.
class ClipboardPasteboardWriter
{
public:
    ClipboardPasteboardWriter(ImageStorage imageStorage, VideoStorage videoStorage,
                              AudioStorage audioStorage,
                              std::shared_ptr<OwnWriteTracker> ownWriteTracker);

    // Always clears the pasteboard first, so a write that fails leaves it empty. True when
    // the pasteboard now holds the item; only then is the tracker told.
    //   text, file, color, email, code: textContent as plain text (a file as its path text)
    //   link:  url as the URL type and as plain text
    //   image: the stored media file's bytes as PNG
    //   video, audio: a file reference to the stored copy
    bool write(const ClipboardItem &item, Pasteboard &pasteboard) const;

    const std::shared_ptr<OwnWriteTracker> &ownWriteTracker() const { return m_ownWriteTracker; }

private:
    bool writeByKind(const ClipboardItem &item, Pasteboard &pasteboard) const;

    ImageStorage m_imageStorage;
    VideoStorage m_videoStorage;
    AudioStorage m_audioStorage;
    std::shared_ptr<OwnWriteTracker> m_ownWriteTracker;
};

} // namespace tolvi
