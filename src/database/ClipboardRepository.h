#pragma once

#include "models/ClipboardItem.h"
#include "models/ClipboardItemList.h"
#include "rowkit/DatabaseObservation.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tolvi {

// What the stored items keep in the data folder: the media paths of every image, video and
// audio item (a thumbnail counts with its image or video), and how many items there are.
struct StoredMediaReferences
{
    qsizetype itemCount = 0;
    int imageItems = 0;
    int videoItems = 0;
    int audioItems = 0;
    QSet<QString> images;
    QSet<QString> videos;
    QSet<QString> audio;

    // Counts `item` and adds its media paths.
    void add(const ClipboardItem &item);
    bool operator==(const StoredMediaReferences &) const = default;
};
// Subscribe on the GUI thread: the current list arrives during subscribe(), later lists
// through the event loop, an error ends the subscription.
using ClipboardItemListPublisher = ObservationPublisher<ClipboardItemList>;

// A search result as it arrives: either the whole list, or only its first items (in the
// history order, exactly as the whole list starts) while the rest is still being read.
struct SearchResultPart
{
    ClipboardItemList items;
    bool isWhole = true;
    bool operator==(const SearchResultPart &) const = default;
};
using SearchResultPublisher = ObservationPublisher<SearchResultPart>;

// The clipboard history store. Every list comes in the history order: pinned items first,
// the earliest pin first, then the rest, the most recently copied first. Every failure is
// a DatabaseError, and a failed write leaves the history as it was.
class ClipboardRepository
{
public:
    virtual ~ClipboardRepository() = default;

    // The whole history, now and after every committed change.
    virtual ClipboardItemListPublisher observeAll() = 0;
    // The items holding every word of `query` (whole words, in the title, text or link),
    // now and after every committed change. A query without a word gives one empty list.
    virtual ClipboardItemListPublisher search(const QString &query) = 0;

    // The lists the user is shown need only the start of each text: a history of thousands
    // of long texts held whole would keep tens of megabytes for nothing. These two are
    // observeAll and search with every text longer than `summaryTextLength` characters cut
    // to its first characters and `textIsCut` set; fetchItem reads such an item whole. A
    // store that keeps everything in memory anyway gives whole items (the default).
    static constexpr int summaryTextLength = 128;
    virtual ClipboardItemListPublisher observeAllSummaries() { return observeAll(); }
    virtual ClipboardItemListPublisher searchSummaries(const QString &query)
    {
        return search(query);
    }
    // searchSummaries for a screen that fills from the top: when more than `firstCount`
    // items match, the subscription's first list comes in two parts, the first `firstCount`
    // items and then the whole list (read in one snapshot, so the first part is exactly its
    // start). Lists after later changes come whole. A store that cannot read the start on
    // its own gives whole lists only (the default).
    virtual SearchResultPublisher searchSummariesInParts(const QString &query, int firstCount);
    // The first `count` items of searchSummaries(query), only those of `kind` when one is
    // given (none for a count below 1), read once.
    virtual ClipboardItemList searchFirstSummaries(const QString &query, int count,
                                                   std::optional<ClipboardItemKind> kind);
    // fetchFirst with the texts of summaries.
    virtual ClipboardItemList fetchFirstSummaries(int count) { return fetchFirst(count); }
    // The stored item with this id, none when there is none; with a positive `textLength`,
    // a longer text holds only that many characters and `textIsCut` is set.
    virtual std::optional<ClipboardItem> fetchItem(qint64 id, int textLength = 0);
    // The stored item with this id, read whole away from the calling thread (a text may be
    // tens of megabytes) and handed to `onItem` through `context`'s event loop: none when
    // there is no such item or the read failed. Destroying the returned handle drops the
    // answer, and the read itself when it has not started yet. The default reads with
    // fetchItem on a later turn of the event loop.
    using OnFetchedItem = std::function<void(const std::optional<ClipboardItem> &)>;
    [[nodiscard]] virtual DatabaseObservation fetchItemLater(qint64 id, QObject *context,
                                                             OnFetchedItem onItem);

    // Stores a captured item, or, when an item with the same content hash is stored,
    // refreshes that one's last copy time and source instead. Returns the stored item.
    virtual ClipboardItem insertOrBumpDuplicate(const ClipboardItem &item) = 0;
    // The newest stored item with the content hash of `item`, refreshed as
    // insertOrBumpDuplicate refreshes a duplicate (last copy time and source), or none when
    // no item has that hash, and then nothing changes. A copy of media asks this before
    // writing any file, so a copy of what is kept already leaves no files behind. A store
    // that cannot tell answers none (the default).
    virtual std::optional<ClipboardItem> refreshDuplicate(const ClipboardItem &item)
    {
        Q_UNUSED(item);
        return std::nullopt;
    }
    // Pinning stamps the pin time with now (again, when already pinned).
    virtual void setPinned(qint64 id, bool pinned) = 0;
    // Removes one item; an id that matches nothing is no error. (`delete` is taken in C++.)
    virtual void deleteItem(qint64 id) = 0;
    virtual void deleteAll(bool keepingPinned) = 0;
    // Removes the unpinned items last copied more than `maxAge` seconds ago (when given),
    // then every unpinned item beyond the `maxCount` most recently copied (0 removes all
    // unpinned items, a negative count keeps them). Pinned items are never removed.
    virtual void runRetentionSweep(qint64 maxCount, std::optional<double> maxAge) = 0;
    virtual ClipboardItemList fetchAll() = 0;
    // The first `count` items of the history order (none for a count below 1). Stores that
    // can read only the head of the history override this.
    virtual ClipboardItemList fetchFirst(int count)
    {
        if (count <= 0)
            return {};
        ClipboardItemList items = fetchAll();
        if (items.size() > count)
            items.resize(count);
        return items;
    }
    // The media references of the whole history. A store that can read them without the
    // items' texts should: this default reads every whole item.
    virtual StoredMediaReferences fetchMediaReferences();
};

} // namespace tolvi
