#include "database/ClipboardRepository.h"

#include <QPointer>
#include <QTimer>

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
    QTimer::singleShot(0, context, [this, id, weak, onItem = std::move(onItem)] {
        const auto live = weak.lock();
        if (!live || !live->active)
            return;
        live->active = false;
        std::optional<ClipboardItem> item;
        try {
            item = fetchItem(id);
        } catch (const std::exception &) {
            item.reset();
        }
        onItem(item);
    });
    return DatabaseObservation({}, std::move(registration));
}

SearchResultPublisher ClipboardRepository::searchSummariesInParts(const QString &query, int)
{
    const ClipboardItemListPublisher whole = searchSummaries(query);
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
    const DatabaseObservation once = searchSummaries(query).subscribe(
        nullptr, [&](const ClipboardItemList &items) { found = items; },
        [&](const DatabaseError &error) { failure = error; }, FirstValue::duringSubscribe);
    if (failure)
        throw *failure;
    ClipboardItemList first;
    for (const ClipboardItem &item : found) {
        if (first.size() == count)
            break;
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
