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

// What the rows need that is found out after the item is shown.
struct PreviewMetadataFacts
{
    // The image's size in pixels, once its file has been read.
    std::optional<QSize> imageDimensions;
    // The text's counts; absent while they are being worked out ("…" is shown meanwhile).
    std::optional<PreviewTextFacts> text;
};

// The text shown while a large text's counts are worked out.
inline const QString pendingMetadataValue = QStringLiteral("…");

// Kind, From, Copied, Size, then Dimensions (images), Characters and Words (texts), Path
// (video and audio, under `dataFolder`) or Hex (colours), each only where it applies. The
// counts of a text that holds only its start (`textIsCut`) end in "+".
QList<PreviewMetadataRow> previewMetadataRows(const ClipboardItem &item, const QDateTime &now,
                                              const PreviewMetadataFacts &facts,
                                              const QString &dataFolder);

} // namespace tolvi
