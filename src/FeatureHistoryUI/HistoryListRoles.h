#pragma once

#include "models/ClipboardItem.h"

#include <Qt>

namespace tolvi {

// The data roles of the panel's history list model, which the row delegate paints from.
// A row of the list is either one history item or a section header ("Pinned", "Recent").
enum HistoryListRole : int {
    // QVariant holding the row's ClipboardItem; invalid for a section header.
    HistoryItemRole = Qt::UserRole + 1,
    // int: the quick-paste slot 1…9 of the first nine items, 0 for every other row.
    QuickPasteSlotRole,
    // QString: the header's word for a section header row, empty for an item row.
    SectionHeaderRole,
    // QDateTime: the reference time of the relative ages, fixed when the list was last built.
    ReferenceDateRole,
};

} // namespace tolvi
