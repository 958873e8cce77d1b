/*
 * Builds the label and value rows of the preview's metadata block from an item, the current time
 * and facts that are found out after the item is shown, and sums the on-disk size of a file item's
 * paths. previewMetadataRows always starts with Kind, Copied and Size, with From only when a
 * source application is known. It then adds the rows chosen by the kind's preview style.
 * fileSizeOnDisk reads the file system, and its result reaches the rows through
 * PreviewMetadataFacts::files.
 */
#include "FeatureHistoryUI/preview/PreviewMetadata.h"

#include "DesignSystem/Rgba.h"
#include "models/ClipboardFormatting.h"
#include "models/MediaPathFields.h"

#include <QFileInfo>

namespace tolvi {

namespace {

// Adds a slash only when the folder lacks a trailing one, so both "/data" and "/data/" joined with
// "v/a.mp4" give "/data/v/a.mp4".
QString mediaPath(const QString &dataFolder, const QString &relativePath)
{
    if (dataFolder.endsWith(u'/'))
        return dataFolder + relativePath;
    return dataFolder + u'/' + relativePath;
}

// Non-file items show their stored byte size. A file item shows "…" until its disk size has been
// looked up, "—" when none of its paths was a regular file, and otherwise the summed bytes.
QString sizeValue(const ClipboardItem &item, const PreviewMetadataFacts &facts)
{
    if (item.kind != ClipboardItemKind::file)
        return ClipboardFormatting::byteCountString(item.byteSize);
    if (!facts.files)
        return pendingMetadataValue;
    if (!facts.files->bytes)
        return unknownMetadataValue;
    return ClipboardFormatting::byteCountString(*facts.files->bytes);
}

} // namespace

FileSizeOnDisk fileSizeOnDisk(const QString &paths)
{
    FileSizeOnDisk size;
    // Paths are separated by newlines and empty lines are skipped. Only regular files add to the
    // total: a 10-byte and a 5-byte file give 15, while paths that name only folders or missing
    // files leave bytes empty rather than 0.
    for (const QStringView path : QStringView(paths).split(u'\n', Qt::SkipEmptyParts)) {
        const QFileInfo info(path.toString());
        if (info.isFile())
            size.bytes = size.bytes.value_or(0) + info.size();
    }
    return size;
}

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
    rows.append({QStringLiteral("Size"), sizeValue(item, facts)});

    // The extra rows follow the kind's preview style, so kinds that share a style share a branch.
    switch (traitsOf(item.kind).preview) {
    case KindPreview::image:
        // No Dimensions row appears until the picture view has reported a size.
        if (facts.imageDimensions) {
            rows.append({QStringLiteral("Dimensions"), QStringLiteral("%1 × %2")
                                                           .arg(facts.imageDimensions->width())
                                                           .arg(facts.imageDimensions->height())});
        }
        break;
    case KindPreview::text:
        // Plain texts only: e-mail addresses and code show no counts.
        if (item.kind == ClipboardItemKind::text && item.textContent) {
            // A text the list keeps only the start of is counted as far as it is known.
            const QString more = item.textIsCut ? QStringLiteral("+") : QString();
            // Reads one count through a member pointer, so both rows share the pending and "+"
            // handling: 1200 characters of a cut text read "1200+", and "…" shows while the counts
            // are absent.
            const auto count = [&](qsizetype PreviewTextFacts::*field) {
                return facts.text ? QString::number((*facts.text).*field) + more
                                  : pendingMetadataValue;
            };
            rows.append({QStringLiteral("Characters"), count(&PreviewTextFacts::characters)});
            rows.append({QStringLiteral("Words"), count(&PreviewTextFacts::words)});
        }
        break;
    case KindPreview::video:
    case KindPreview::audio: {
        // The copy the item keeps.
        const MediaPathFields::Field copy = MediaPathFields::of(item.kind).main;
        // The row is skipped when this kind has no path member or the item's path is absent.
        if (copy && item.*copy)
            rows.append(
                {QStringLiteral("Path"), mediaPath(dataFolder, *(item.*copy)), Qt::ElideMiddle});
        break;
    }
    case KindPreview::colorCard:
        if (item.textContent) {
            // A colour text that fromTolviColorCode rejects gets no Hex row.
            if (const std::optional<Rgba> color = Rgba::fromTolviColorCode(*item.textContent))
                rows.append({QStringLiteral("Hex"), color->tolviHexString()});
        }
        break;
    // Links and file lists add nothing beyond the common rows.
    case KindPreview::link:
    case KindPreview::files:
        break;
    }
    return rows;
}

} // namespace tolvi
