#include "models/ClipboardItem.h"
#include "models/DatabaseDate.h"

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

TEST(DatabaseDateTest, WritesUtcTextWithMilliseconds)
{
    // 12:34:56.789 at +01:00 is 11:34:56.789 UTC.
    const QDateTime local(QDate(2024, 3, 1), QTime(12, 34, 56, 789), QTimeZone(3600));
    EXPECT_EQ(DatabaseDate::toText(local), QStringLiteral("2024-03-01 11:34:56.789"));
    EXPECT_EQ(DatabaseDate::toText(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)),
              QStringLiteral("0987-01-02 03:04:05.006"));
    EXPECT_TRUE(DatabaseDate::toText(QDateTime()).isNull());
    EXPECT_TRUE(DatabaseDate::toText(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)).isNull());
}

TEST(DatabaseDateTest, TextSortsInTimeOrder)
{
    // Across a day, a year and a zone change the texts must order like the instants, or
    // the history order and the age prune would go wrong.
    const QDateTime times[] = {
        QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2024, 1, 1), QTime(0, 30), QTimeZone(3600 * 2)), // 2023-12-31 22:30Z
        QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 1), Qt::UTC),
        QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 10), Qt::UTC),
    };
    for (const QDateTime &a : times)
        for (const QDateTime &b : times)
            EXPECT_EQ(a < b, DatabaseDate::toText(a) < DatabaseDate::toText(b))
                << qPrintable(a.toString(Qt::ISODateWithMs)) << " vs "
                << qPrintable(b.toString(Qt::ISODateWithMs));
}

TEST(DatabaseDateTest, ReadsStoredTexts)
{
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    struct Case
    {
        const char *text;
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        {"2024-03-01 11:34:56.789", utc(2024, 3, 1, 11, 34, 56, 789)},
        {"2024-03-01T11:34:56.789Z", utc(2024, 3, 1, 11, 34, 56, 789)},
        {"2024-03-01 11:34:56.7891234", utc(2024, 3, 1, 11, 34, 56, 789)},
        {"2024-03-01 11:34:56.5", utc(2024, 3, 1, 11, 34, 56, 500)},
        {"2024-03-01 11:34:56", utc(2024, 3, 1, 11, 34, 56, 0)},
        {"2024-03-01 11:34", utc(2024, 3, 1, 11, 34, 0, 0)},
        {"2024-03-01", utc(2024, 3, 1, 0, 0, 0, 0)},
        {"", std::nullopt},
        {"1700000000", std::nullopt},
        {"2024-02-30 00:00:00.000", std::nullopt},
        {"2024-03-01 24:00:00.000", std::nullopt},
        {"2024-03-01 11:34:56.", std::nullopt},
        {"2024-03-01 11:34:56.789 trailing", std::nullopt},
        {"2024-3-1 11:34:56.789", std::nullopt},
        {"２024-03-01", std::nullopt}, // a full-width digit is not a date digit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DatabaseDate::fromText(QString::fromUtf8(c.text)), c.expected);
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(DatabaseDate::fromText(DatabaseDate::toText(now)), now);
}

} // namespace
} // namespace tolvi
