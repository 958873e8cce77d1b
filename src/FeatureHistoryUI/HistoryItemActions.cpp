/*
 * Carries out the history views' operations on stored items. Each store call is wrapped so that a
 * thrown std::exception is logged through logFailure and turned into false, none or an empty list,
 * and never reaches the caller. Copy and paste-back first resolve the item through storedItem,
 * which reads the row again only when the list entry holds a cut text. Deleting and clearing touch
 * media only after the store call has returned, so files go to the Trash only for rows that are
 * gone.
 */
#include "FeatureHistoryUI/HistoryItemActions.h"

#include "clipboard/PasteBackCoordinator.h"
#include "system/TolviLog.h"

#include <exception>

namespace tolvi {

namespace {

// Says what failed and why; never what the item holds.
void logFailure(const char *operation, const std::exception &error)
{
    TolviLog::warning(
        [&] {
            return QString::fromLatin1(operation) + QStringLiteral(" failed: ") +
                   QString::fromUtf8(error.what());
        },
        QStringLiteral("HistoryItemActions"), LogCategories::clipboardStorage);
}

} // namespace

HistoryItemActions::HistoryItemActions(ClipboardRepository &repository,
                                       PasteBackCoordinator &pasteBackCoordinator,
                                       Pasteboard &pasteboard, HistoryMedia media)
    : m_repository(repository)
    , m_pasteBackCoordinator(pasteBackCoordinator)
    , m_pasteboard(pasteboard)
    , m_media(std::move(media))
{
}

bool HistoryItemActions::copy(const ClipboardItem &item)
{
    const std::optional<ClipboardItem> stored = storedItem(item);
    // When the stored item cannot be read, the short-circuit skips the write and the result is
    // false.
    return stored && m_pasteBackCoordinator.pasteboardWriter().write(*stored, m_pasteboard);
}

void HistoryItemActions::pasteBack(const ClipboardItem &item,
                                   const std::optional<RunningApp> &frontmostApp)
{
    if (const std::optional<ClipboardItem> stored = storedItem(item))
        m_pasteBackCoordinator.pasteBack(*stored, frontmostApp);
}

bool HistoryItemActions::togglePin(const ClipboardItem &item)
{
    // Without an id there is no row to change, so the store is not called and the result is false.
    if (!item.id)
        return false;
    try {
        m_repository.setPinned(*item.id, !item.isPinned);
    } catch (const std::exception &error) {
        logFailure("setPinned", error); // the list simply stays as it is
        return false;
    }
    return true;
}

ClipboardItemList HistoryItemActions::firstItems(int limit)
{
    try {
        return m_repository.fetchFirstSummaries(limit);
    } catch (const std::exception &error) {
        logFailure("fetchFirstSummaries", error);
        return {};
    }
}

std::optional<ClipboardItem>
HistoryItemActions::searchResultAt(const QString &query, int position,
                                   std::optional<ClipboardItemKind> kind)
{
    ClipboardItemList first;
    try {
        // Asks for exactly position + 1 rows, so the wanted row is the last one read. For example,
        // position 4 asks for 5 rows and returns first.at(4) when five came back.
        first = m_repository.searchFirstSummaries(query, position + 1, kind);
    } catch (const std::exception &error) {
        logFailure("searchFirstSummaries", error);
        return std::nullopt;
    }
    // A result shorter than position + 1 rows, an empty one included, has no row at that position.
    if (position >= first.size())
        return std::nullopt;
    return first.at(position);
}

bool HistoryItemActions::deleteItem(const ClipboardItem &item)
{
    if (!item.id)
        return false;
    try {
        m_repository.deleteItem(*item.id);
    } catch (const std::exception &error) {
        logFailure("deleteItem", error);
        return false; // the row is still stored, and so must its media be
    }
    m_media.trashFilesOf(item);
    return true;
}

void HistoryItemActions::clearHistory()
{
    StoredMediaReferences remaining;
    // Names the call that is running, so the log blames the one that threw. It becomes
    // "fetchMediaReferences" only after deleteAll has returned.
    const char *operation = "deleteAll";
    try {
        m_repository.deleteAll(true);
        // What is still stored after the removal, pinned items and anything a failed or
        // partial removal left: its media stay.
        operation = "fetchMediaReferences";
        remaining = m_repository.fetchMediaReferences();
    } catch (const std::exception &error) {
        logFailure(operation, error);
        return;
    }
    // Reached only when both store calls succeeded, so `remaining` is the real set of references
    // still stored.
    m_media.trashOrphans(remaining);
}

std::optional<ClipboardItem> HistoryItemActions::read(qint64 id, int textLength) const
{
    try {
        return m_repository.fetchItem(id, textLength);
    } catch (const std::exception &error) {
        logFailure("fetchItem", error);
        return std::nullopt;
    }
}

std::optional<ClipboardItem> HistoryItemActions::storedItem(const ClipboardItem &item) const
{
    // An uncut list entry already holds its whole text, so it is used as it is, without a store
    // read.
    if (!item.textIsCut)
        return item;
    if (!item.id)
        return std::nullopt;
    // A textLength of 0 asks for the whole text. An unreadable row gives none, and copy and
    // pasteBack then do nothing.
    return read(*item.id, 0); // better no paste than half a text
}

} // namespace tolvi
