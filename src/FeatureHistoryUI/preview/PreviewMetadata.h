#pragma once

#include "FeatureHistoryUI/preview/PreviewTextFacts.h"
#include "models/ClipboardItem.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace tolvi {

// One line of the preview's metadata block: a label and its value.
struct PreviewMetadataRow
{
    QString label;
    QString value;
    Qt::TextElideMode elide = Qt::ElideRight;
    // The "From" row, drawn with the source application's icon and not selectable.
    bool isSource = false;

    friend bool operator==(const PreviewMetadataRow &, const PreviewMetadataRow &) = default;
};

// What a file item's paths hold on disk: the bytes of those that are regular files; none
// when no path is one (the file is gone, or it is a folder).
struct FileSizeOnDisk
{
    std::optional<qint64> bytes;

    friend bool operator==(const FileSizeOnDisk &, const FileSizeOnDisk &) = default;
};

// Looks the paths of a file item (its textContent) up on disk. Reads the file system: not
// on the GUI thread.
FileSizeOnDisk fileSizeOnDisk(const QString &paths);

// The value shown where no size can be given.
inline const QString unknownMetadataValue = QStringLiteral("—");

// What the rows need that is found out after the item is shown.
struct PreviewMetadataFacts
{
    // The image's size in pixels, once its file has been read.
    std::optional<QSize> imageDimensions;
    // The text's counts; absent while they are being worked out ("…" is shown meanwhile).
    std::optional<PreviewTextFacts> text;
    // A file item's size on disk, once its files have been looked at ("…" meanwhile).
    std::optional<FileSizeOnDisk> files;
};

// The text shown while a large text's counts are worked out.
inline const QString pendingMetadataValue = QStringLiteral("…");

// Kind, From, Copied, Size, then Dimensions (images), Characters and Words (texts), Path
// (video and audio, under `dataFolder`) or Hex (colours), each only where it applies. The
// counts of a text that holds only its start (`textIsCut`) end in "+". The size of a file
// item is that of its file on disk: its stored byte size counts the bytes of its path.
QList<PreviewMetadataRow> previewMetadataRows(const ClipboardItem &item, const QDateTime &now,
                                              const PreviewMetadataFacts &facts,
                                              const QString &dataFolder);

} // namespace tolvi
