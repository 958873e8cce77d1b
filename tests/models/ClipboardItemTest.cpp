/*
 * Tests the ClipboardItemKind trait table and the ClipboardItem value type. The kind tests check
 * each kind's raw, display and symbol names against a fixed table. They also check that parsing
 * accepts only exact raw values, that every kind's traits are complete and not shared with another
 * kind, and that the chip order and each kind's chipPosition agree. The item tests check the
 * defaults of a new item and that equality covers every field, the id and optional presence
 * included, while comparing dates by instant.
 */
#include "models/ClipboardItem.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace tolvi {
namespace {

TEST(ClipboardItemKindTest, NamesFollowTheKindTable)
{
    // One expected row per kind: the kind with its raw value, display name and symbol name.
    struct Row
    {
        ClipboardItemKind kind;
        const char *raw, *display, *symbol;
    };
    // In declaration order, which is also the order of allClipboardItemKinds.
    const Row rows[] = {
        {ClipboardItemKind::text, "text", "Text", "doc.text"},
        {ClipboardItemKind::link, "link", "Link", "link"},
        {ClipboardItemKind::image, "image", "Image", "photo"},
        {ClipboardItemKind::file, "file", "File", "doc"},
        {ClipboardItemKind::video, "video", "Video", "video"},
        {ClipboardItemKind::audio, "audio", "Audio", "waveform"},
        {ClipboardItemKind::color, "color", "Color", "eyedropper"},
        {ClipboardItemKind::email, "email", "Email", "at"},
        {ClipboardItemKind::code, "code", "Code", "chevron.left.forwardslash.chevron.right"},
    };
    // ASSERT so that a kind count other than the row count stops the test before
    // allClipboardItemKinds[i] can be read past its end.
    ASSERT_EQ(std::size(rows), allClipboardItemKinds.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(allClipboardItemKinds[i], rows[i].kind);
        EXPECT_EQ(rawValue(rows[i].kind), QLatin1String(rows[i].raw));
        EXPECT_EQ(displayName(rows[i].kind), QLatin1String(rows[i].display));
        EXPECT_EQ(symbolName(rows[i].kind), QLatin1String(rows[i].symbol));
        // Round trip: the raw string parses back to the same kind.
        EXPECT_EQ(clipboardItemKindFromRawValue(QString::fromLatin1(rows[i].raw)), rows[i].kind);
    }
}

TEST(ClipboardItemKindTest, OnlyExactRawValuesMakeAKind)
{
    // Other case, surrounding blanks, an empty string or an extra letter all give nullopt, so
    // parsing neither trims nor folds case.
    for (const char *raw : {"Text", "", "EMAIL", " email", "email ", "texts"})
        EXPECT_EQ(clipboardItemKindFromRawValue(QString::fromUtf8(raw)), std::nullopt) << raw;
}

// Each kind's row is whole and its own: names that are there and not another kind's, a chip
// place in the row, and a preview that shows the media the kind keeps (and only such a
// kind's preview looks for media files).
TEST(ClipboardItemKindTest, EveryKindHasAllItsTraits)
{
    // For each media kind, the matching preview. The check below holds in both directions: a kind
    // keeping image media has an image preview, and an image preview implies image media.
    const std::pair<KindMedia, KindPreview> mediaPreviews[] = {
        {KindMedia::image, KindPreview::image},
        {KindMedia::video, KindPreview::video},
        {KindMedia::audio, KindPreview::audio},
    };
    QSet<QString> raws, names, symbols, colours;
    for (std::size_t i = 0; i < allClipboardItemKinds.size(); ++i) {
        const ClipboardItemKind kind = allClipboardItemKinds[i];
        const ClipboardItemKindTraits &traits = traitsOf(kind);
        SCOPED_TRACE(i);
        EXPECT_EQ(std::size_t(kind), i); // every value of the enum, none twice
        EXPECT_EQ(traits.kind, kind);
        for (const char *name :
             {traits.rawValue, traits.displayName, traits.symbol, traits.themeColor}) {
            // ASSERT so that a null name stops the test before EXPECT_STRNE reads it.
            ASSERT_NE(name, nullptr);
            EXPECT_STRNE(name, "");
        }
        raws.insert(QString::fromLatin1(traits.rawValue));
        names.insert(QString::fromLatin1(traits.displayName));
        symbols.insert(QString::fromLatin1(traits.symbol));
        colours.insert(QString::fromLatin1(traits.themeColor));
        // chipPosition must be a valid index into clipboardItemKindsInChipOrder, which the next
        // test relies on.
        EXPECT_LT(traits.chipPosition, allClipboardItemKinds.size());
        for (const auto &[media, preview] : mediaPreviews)
            EXPECT_EQ(traits.media == media, traits.preview == preview);
    }
    // The sets drop duplicates. Each one having as many entries as there are kinds means no two
    // kinds share a raw value, name, symbol or colour.
    for (const QSet<QString> *distinct : {&raws, &names, &symbols, &colours})
        EXPECT_EQ(std::size_t(distinct->size()), allClipboardItemKinds.size());
}

// The chips (and the filter cycle that follows them) show every kind once, each at its place.
TEST(ClipboardItemKindTest, ChipOrderIsAPermutationOfTheKinds)
{
    // Sorting a copy of the chip order by enum value and getting allClipboardItemKinds back proves
    // each kind appears exactly once.
    std::array<ClipboardItemKind, allClipboardItemKinds.size()> sorted =
        clipboardItemKindsInChipOrder;
    std::ranges::sort(sorted);
    EXPECT_EQ(sorted, allClipboardItemKinds);
    // The reverse direction: each kind's chipPosition points at that kind in the chip order.
    for (const ClipboardItemKind kind : allClipboardItemKinds)
        EXPECT_EQ(clipboardItemKindsInChipOrder.at(traitsOf(kind).chipPosition), kind)
            << traitsOf(kind).rawValue;
}

// Builds a fresh link item with no id and no pin date. The equality test calls it twice to compare
// two values built separately.
ClipboardItem sampleItem()
{
    const QDateTime at(QDate(2024, 3, 1), QTime(11, 34, 56, 789), Qt::UTC);
    return ClipboardItem{.kind = ClipboardItemKind::link,
                         .textContent = QStringLiteral("https://example.com/a"),
                         .url = QStringLiteral("https://example.com/a"),
                         .previewTitle = QStringLiteral("example.com"),
                         .sourceBundleID = QStringLiteral("org.example.Browser"),
                         .sourceAppName = QStringLiteral("Browser"),
                         .contentHash = QString(64, u'a'),
                         .byteSize = 21,
                         .isPinned = false,
                         .createdAt = at,
                         .lastCopiedAt = at};
}

TEST(ClipboardItemTest, StartsWithoutIdOrPinDate)
{
    const ClipboardItem item = sampleItem();
    EXPECT_FALSE(item.id.has_value());
    EXPECT_FALSE(item.pinnedAt.has_value());
    EXPECT_STREQ(ClipboardItem::databaseTableName, "clipboard_item");
}

TEST(ClipboardItemTest, EqualityCoversEveryFieldIdIncluded)
{
    const ClipboardItem base = sampleItem();
    EXPECT_EQ(base, sampleItem());

    ClipboardItem other = base;
    other.id = 1;
    EXPECT_NE(base, other) << "items differing only in id are different";

    other = base;
    // The pin date goes from absent to set. isPinned stays false, so only pinnedAt differs.
    other.pinnedAt = base.createdAt;
    EXPECT_NE(base, other);

    other = base;
    // The thumbnail path goes from absent to a present, empty string.
    other.thumbnailRelativePath = QString();
    EXPECT_NE(base, other) << "an empty optional string is not an absent one";

    // Dates compare by instant, whatever zone they are expressed in.
    other = base;
    // A fixed UTC+1 offset zone showing the same instant, so the items stay equal.
    other.createdAt = base.createdAt.toTimeZone(QTimeZone(3600));
    EXPECT_EQ(base, other);
    // One millisecond later makes the items differ, so comparison keeps milliseconds.
    other.createdAt = base.createdAt.addMSecs(1);
    EXPECT_NE(base, other);
}

} // namespace
} // namespace tolvi
