#include "FeatureHistoryUI/preview/PreviewMetadata.h"

#include "DesignSystem/Rgba.h"
#include "models/ClipboardFormatting.h"

namespace tolvi {

namespace {

QString mediaPath(const QString &dataFolder, const QString &relativePath)
{
    if (dataFolder.endsWith(u'/'))
        return dataFolder + relativePath;
    return dataFolder + u'/' + relativePath;
}

} // namespace

QList<PreviewMetadataRow> previewMetadataRows(const ClipboardItem &item, const QDateTime &now,
                                              const PreviewMetadataFacts &facts,
                                              const QString &dataFolder)
{
    QList<PreviewMetadataRow> rows;
    rows.append({QStringLiteral("Kind"), displayName(item.kind)});
    if (item.sourceAppName)
        rows.append({QStringLiteral("From"), *item.sourceAppName, Qt::ElideRight, true});
    rows.append({QStringLiteral("Copied"),
                 ClipboardFormatting::relativeDateString(item.lastCopiedAt, now)});
    rows.append({QStringLiteral("Size"), ClipboardFormatting::byteCountString(item.byteSize)});

    switch (item.kind) {
    case ClipboardItemKind::image:
        if (facts.imageDimensions) {
            rows.append({QStringLiteral("Dimensions"), QStringLiteral("%1 × %2")
                                                           .arg(facts.imageDimensions->width())
                                                           .arg(facts.imageDimensions->height())});
        }
        break;
    case ClipboardItemKind::text:
        if (item.textContent) {
            // A text the list keeps only the start of is counted as far as it is known.
            const QString more = item.textIsCut ? QStringLiteral("+") : QString();
            const auto count = [&](qsizetype PreviewTextFacts::*field) {
                return facts.text ? QString::number((*facts.text).*field) + more
                                  : pendingMetadataValue;
            };
            rows.append({QStringLiteral("Characters"), count(&PreviewTextFacts::characters)});
            rows.append({QStringLiteral("Words"), count(&PreviewTextFacts::words)});
        }
        break;
    case ClipboardItemKind::video:
        if (item.videoRelativePath)
            rows.append({QStringLiteral("Path"), mediaPath(dataFolder, *item.videoRelativePath),
                         Qt::ElideMiddle});
        break;
    case ClipboardItemKind::audio:
        if (item.audioRelativePath)
            rows.append({QStringLiteral("Path"), mediaPath(dataFolder, *item.audioRelativePath),
                         Qt::ElideMiddle});
        break;
    case ClipboardItemKind::color:
        if (item.textContent) {
            if (const std::optional<Rgba> color = Rgba::fromTolviColorCode(*item.textContent))
                rows.append({QStringLiteral("Hex"), color->tolviHexString()});
        }
        break;
    case ClipboardItemKind::link:
    case ClipboardItemKind::file:
    case ClipboardItemKind::email:
    case ClipboardItemKind::code:
        break;
    }
    return rows;
}

} // namespace tolvi
