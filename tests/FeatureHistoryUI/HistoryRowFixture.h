/*
 * Builds clipboard items and list-model rows for delegate tests, all timed against one fixed UTC
 * instant so relative times come out the same on every run. historyItem makes the item,
 * appendItemRow wraps it with its quick-paste slot, and appendHeaderRow adds a section title row.
 */
#pragma once

#include "../DesignSystem/ThemedWidgetFixture.h"
#include "FeatureHistoryUI/HistoryListRoles.h"
#include "models/ClipboardItem.h"

#include <QStandardItemModel>

namespace tolvi::test {

inline const QDateTime referenceNow = QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26), Qt::UTC);

inline ClipboardItem historyItem(ClipboardItemKind kind, const QString &title, qint64 id,
                                 int minutesAgo = 5, bool pinned = false)
{
    ClipboardItem item{.id = id, .kind = kind, .textContent = title, .previewTitle = title};
    item.isPinned = pinned;
    // With the default minutesAgo of 5, this is 300 seconds before referenceNow, and lastCopiedAt
    // is then set to the same instant.
    item.createdAt = referenceNow.addSecs(-60 * minutesAgo);
    item.lastCopiedAt = item.createdAt;
    return item;
}

// Appends the rows the panel's list model hands the delegate.
inline void appendItemRow(QStandardItemModel &model, const ClipboardItem &item, int slot)
{
    auto *row = new QStandardItem;
    row->setData(QVariant::fromValue(item), HistoryItemRole);
    row->setData(slot, QuickPasteSlotRole);
    row->setData(QString(), SectionHeaderRole);
    row->setData(referenceNow, ReferenceDateRole);
    row->setEditable(false);
    model.appendRow(row);
}

// A header row carries only its word and slot 0. It has no item and no reference date, unlike item
// rows, whose header text is left empty.
inline void appendHeaderRow(QStandardItemModel &model, const QString &word)
{
    auto *row = new QStandardItem;
    row->setData(word, SectionHeaderRole);
    row->setData(0, QuickPasteSlotRole);
    row->setEditable(false);
    model.appendRow(row);
}

} // namespace tolvi::test
