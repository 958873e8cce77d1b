#include "models/ClipboardItem.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tolvi {
namespace {

TEST(ClipboardItemKindTest, NamesFollowTheKindTable)
{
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
    ASSERT_EQ(std::size(rows), allClipboardItemKinds.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(allClipboardItemKinds[i], rows[i].kind);
        EXPECT_EQ(rawValue(rows[i].kind), QLatin1String(rows[i].raw));
        EXPECT_EQ(displayName(rows[i].kind), QLatin1String(rows[i].display));
        EXPECT_EQ(symbolName(rows[i].kind), QLatin1String(rows[i].symbol));
        EXPECT_EQ(clipboardItemKindFromRawValue(QString::fromLatin1(rows[i].raw)), rows[i].kind);
    }
}

TEST(ClipboardItemKindTest, OnlyExactRawValuesMakeAKind)
{
    for (const char *raw : {"Text", "", "EMAIL", " email", "email ", "texts"})
        EXPECT_EQ(clipboardItemKindFromRawValue(QString::fromUtf8(raw)), std::nullopt) << raw;
}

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
    other.pinnedAt = base.createdAt;
    EXPECT_NE(base, other);

    other = base;
    other.thumbnailRelativePath = QString();
    EXPECT_NE(base, other) << "an empty optional string is not an absent one";

    // Dates compare by instant, whatever zone they are expressed in.
    other = base;
    other.createdAt = base.createdAt.toTimeZone(QTimeZone(3600));
    EXPECT_EQ(base, other);
    other.createdAt = base.createdAt.addMSecs(1);
    EXPECT_NE(base, other);
}

} // namespace
} // namespace tolvi
