#pragma once

#include "clipboard/HistoryMedia.h"
#include "database/ClipboardRepository.h"
#include "platform/WindowSystem.h"

#include <optional>

namespace tolvi {

class Pasteboard;
class PasteBackCoordinator;

// What the history views do to an item of the store: copy it, paste it back, pin it,
// delete it with its media, clear the history, read it whole. A failure of the store is
// logged with the operation and leaves the history as it is; it never reaches the caller.
// GUI thread.
class HistoryItemActions
{
public:
    HistoryItemActions(ClipboardRepository &repository, PasteBackCoordinator &pasteBackCoordinator,
                       Pasteboard &pasteboard, HistoryMedia media);

    // Writes the item, read whole, to the clipboard; true when that succeeded.
    bool copy(const ClipboardItem &item);
    // Pastes the item, read whole, into `frontmostApp`; nothing when it cannot be read.
    void pasteBack(const ClipboardItem &item, const std::optional<RunningApp> &frontmostApp);
    // Pins an unpinned item, unpins a pinned one; true when the store took the change.
    bool togglePin(const ClipboardItem &item);
    // The first `limit` items of the whole history, as the list holds them; none when the
    // read fails.
    ClipboardItemList firstItems(int limit);
    // The item at `position` of the search result for `query` narrowed to `kind`; none when
    // the result is shorter or cannot be read.
    std::optional<ClipboardItem> searchResultAt(const QString &query, int position,
                                                std::optional<ClipboardItemKind> kind);
    // Removes the item's row, then moves its media to the Trash. A failed removal keeps
    // the media: the row that is still stored still shows them. True when the row is gone.
    bool deleteItem(const ClipboardItem &item);
    // Removes every unpinned row, then moves to the Trash the media files that no remaining
    // row references. When the removal or the read of what remains fails, no media file is
    // touched (the retention sweep's orphan pass cleans up later).
    void clearHistory();

    // The stored item with up to `textLength` characters of its text (0: whole); none when
    // it cannot be read.
    std::optional<ClipboardItem> read(qint64 id, int textLength) const;
    // The item as stored, its whole text included; none when it cannot be read.
    std::optional<ClipboardItem> storedItem(const ClipboardItem &item) const;

private:
    ClipboardRepository &m_repository;
    PasteBackCoordinator &m_pasteBackCoordinator;
    Pasteboard &m_pasteboard;
    HistoryMedia m_media;
};

} // namespace tolvi
