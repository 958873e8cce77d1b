#pragma once

#include <QString>

namespace tolvi {

class DatabasePool;

// The last resort for a damaged history whose table can no longer be reached through its
// schema and tree (the start of the file overwritten, the table's root or inner pages
// damaged): its rows still sit whole on the leaf pages. Every page of the file is looked at;
// the cells of table leaves whose records have the shape of a history row (the row's id kept
// apart, a known kind, the texts and dates where a row has them) are copied into the history
// of `pool` under their own ids, their long texts followed through overflow pages. Rows of
// the full-text index and of other tables never have that shape. Deleted rows are not
// brought back: their cells and freed pages were overwritten with zeros when they were
// deleted.
namespace HistorySalvage {

// Reads the file at `path` (a scratch copy: it is only read) in pages of `pageSize` bytes, or,
// with 0, of the size its tree pages show (else the size its header names). Returns how many rows
// were saved; never throws.
int copyRowsFromLeafPages(const QString &path, int pageSize, DatabasePool &pool);

} // namespace HistorySalvage
} // namespace tolvi
