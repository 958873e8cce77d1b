/*
 * Default versions of the repository's overridable reads, built only on fetchAll and
 * searchSummaries for stores that cannot do better. fetchItem finds one item by scanning the whole
 * history, and fetchItemLater runs that same scan on a later turn of the context's event loop.
 * searchSummariesInParts and searchFirstSummaries adapt the searchSummaries publisher, to
 * whole-list parts and to a single read. fetchMediaReferences feeds every item into
 * StoredMediaReferences::add.
 */
#include "database/ClipboardRepository.h"

#include "models/MediaPathFields.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace tolvi {

void StoredMediaReferences::add(const ClipboardItem &item)
{
    // Every item is counted, media or not; only media kinds also bump their kind's counter and add
    // paths.
    ++itemCount;
    // The folder the kind keeps its files in, and its count of items.
    const auto [paths, count] = [&]() -> std::pair<QSet<QString> *, int *> {
        switch (traitsOf(item.kind).media) {
        case KindMedia::image:
            return {&images, &imageItems};
        case KindMedia::video:
            return {&videos, &videoItems};
        case KindMedia::audio:
            return {&audio, &audioItems};
        case KindMedia::none:
            break;
        }
        return {nullptr, nullptr};
    }();
    if (!paths)
        return; // no media
    ++*count;
    // The sets drop duplicate paths, so two items sharing one file add a single entry, while both
    // still count as items.
    forEachMediaPath(item, [paths](const QString &path) { paths->insert(path); });
}

std::optional<ClipboardItem> ClipboardRepository::fetchItem(qint64 id, int textLength)
{
    // Each item is a copy, so cutting its text leaves the fetched list alone. With textLength 128,
    // a 300-character text is cut to 128 characters and marked; with 0, it stays whole.
    for (ClipboardItem item : fetchAll()) {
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

DatabaseObservation ClipboardRepository::fetchItemLater(qint64 id, QObject *context,
                                                        OnFetchedItem onItem)
{
    auto registration = std::make_shared<ObserverRegistration>();
    std::weak_ptr<ObserverRegistration> weak = registration;
    // Only the returned handle keeps the registration alive, so once it is destroyed lock() fails
    // and nothing is read or delivered.
    QTimer::singleShot(0, context, [this, id, weak, onItem = std::move(onItem)] {
        const auto live = weak.lock();
        if (!live || !live->active)
            return;
        // Cleared before reading, so the answer is handed over at most once.
        live->active = false;
        std::optional<ClipboardItem> item;
        try {
            item = fetchItem(id);
        } catch (const std::exception &) {
            // A failed read is reported as no item rather than escaping from the event loop.
            item.reset();
        }
        onItem(item);
    });
    return DatabaseObservation({}, std::move(registration));
}

SearchResultPublisher ClipboardRepository::searchSummariesInParts(const QString &query, int)
{
    const ClipboardItemListPublisher whole = searchSummaries(query);
    // firstCount is ignored: every list, the first included, arrives as one whole part.
    return SearchResultPublisher([whole](QObject *context, SearchResultPublisher::OnValue onValue,
                                         SearchResultPublisher::OnError onError, FirstValue first) {
        return whole.subscribe(
            context,
            [onValue](const ClipboardItemList &items) {
                onValue({items, true});
            },
            std::move(onError), first);
    });
}

ClipboardItemList ClipboardRepository::searchFirstSummaries(const QString &query, int count,
                                                            std::optional<ClipboardItemKind> kind)
{
    if (count <= 0)
        return {};
    ClipboardItemList found;
    std::optional<DatabaseError> failure;
    // Asking for the current list during subscribe fills found or failure before subscribe
    // returns, so no event loop is needed.
    const DatabaseObservation once = searchSummaries(query).subscribe(
        nullptr, [&](const ClipboardItemList &items) { found = items; },
        [&](const DatabaseError &error) { failure = error; }, FirstValue::duringSubscribe);
    if (failure)
        throw *failure;
    ClipboardItemList first;
    for (const ClipboardItem &item : found) {
        if (first.size() == count)
            break;
        // Only matching items count toward the limit: with count 2 and kind image, [text, image,
        // image, image] gives the first two images.
        if (!kind || item.kind == *kind)
            first.append(item);
    }
    return first;
}

StoredMediaReferences ClipboardRepository::fetchMediaReferences()
{
    StoredMediaReferences references;
    for (const ClipboardItem &item : fetchAll())
        references.add(item);
    return references;
}

} // namespace tolvi
