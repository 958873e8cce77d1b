#pragma once

#include "models/ClipboardItemKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

namespace tolvi {

// One entry of the clipboard history: a plain value, stored as one row of
// `clipboard_item` whose columns are named exactly like the fields below.
//
// Build it with designated initialisers; every field has a default (absent, empty,
// zero or false) so that naming only some of them is fine; `id` and `pinnedAt` start absent:
//   ClipboardItem item{.kind = ClipboardItemKind::text, .textContent = text, ...};
//
// Which optional fields a kind fills:
//   text, code, color, email: textContent
//   link:  textContent and url
//   file:  textContent (the absolute paths joined by "\n")
//   image: imageRelativePath (Images/<UUID>.png) and thumbnailRelativePath
//   video: thumbnailRelativePath (JPEG) and videoRelativePath
//   audio: audioRelativePath
// Media paths are relative to the data folder (DataFolder::path()).
//
// Dates are UTC instants; the database keeps them as text with milliseconds (see
// DatabaseDate), and QDateTime itself holds nothing finer, so an item reads back equal.
struct ClipboardItem
{
    static constexpr const char *databaseTableName = "clipboard_item";

    std::optional<qint64> id{}; // row id; absent until the item is stored
    ClipboardItemKind kind = ClipboardItemKind::text;
    std::optional<QString> textContent{};
    std::optional<QString> url{};
    std::optional<QString> imageRelativePath{};
    std::optional<QString> thumbnailRelativePath{};
    std::optional<QString> videoRelativePath{};
    std::optional<QString> audioRelativePath{};
    QString previewTitle{}; // one line shown in lists; indexed for search
    std::optional<QString> sourceBundleID{};
    std::optional<QString> sourceAppName{};
    QString contentHash{}; // lower-case hex SHA-256; equal hash = same content
    qint64 byteSize = 0;
    bool isPinned = false;
    std::optional<QDateTime> pinnedAt{}; // absent while not pinned
    QDateTime createdAt{};
    QDateTime lastCopiedAt{}; // the history is ordered by this

    // Not a column. Set in the lists shown to the user, which keep only the first characters
    // of a long text (ClipboardRepository::observeAllSummaries): the stored item has it whole.
    bool textIsCut = false;
    // Not a column. A long copied text on its way to the history: the whole of it in UTF-8,
    // as it came, while textContent holds only its beginning (textIsCut). Saving the item
    // stores these bytes, so that the text is never held whole in UTF-16 (twice its size).
    std::optional<QByteArray> wholeTextUtf8{};

    // Field by field, `id` included: two items that differ only in their row id differ.
    // Dates compare as instants.
    friend bool operator==(const ClipboardItem &, const ClipboardItem &) = default;
};

// The column names of `clipboard_item`, one per field, in field order. Reading and
// writing a row map each field to the column of the same name.
inline constexpr std::array<const char *, 17> clipboardItemColumnNames = {
    "id",
    "kind",
    "textContent",
    "url",
    "imageRelativePath",
    "thumbnailRelativePath",
    "videoRelativePath",
    "audioRelativePath",
    "previewTitle",
    "sourceBundleID",
    "sourceAppName",
    "contentHash",
    "byteSize",
    "isPinned",
    "pinnedAt",
    "createdAt",
    "lastCopiedAt",
};

} // namespace tolvi

Q_DECLARE_METATYPE(tolvi::ClipboardItem)
