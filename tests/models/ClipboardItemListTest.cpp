/*
 * Tests ClipboardItemList, which holds ClipboardItem values and hands them back whole or one field
 * at a time. Every test starts from one shared set of varied items and builds lists from it in
 * different ways: directly, with mid, resize or appendEntryOf, or with referencing so that one
 * list takes entries from another. Each result is then checked with toList, the per-index
 * accessors and list equality against a list built straight from the expected items. The last test
 * changes the referenced history after the other lists are built, and shows that lists referencing
 * it keep the items they were given.
 */
#include "models/ClipboardItemList.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tolvi {
namespace {

// One UTC instant with a millisecond part, shared by every item, so any date mismatch comes from
// the list and not from the data.
const QDateTime at(QDate(2024, 3, 1), QTime(11, 34, 56, 789), Qt::UTC);
// Sixty-four lower-case hex digits, the shape of a SHA-256 hex string. The link item upper-cases
// it, and item 5 replaces its last digit with 'g', which is not a hex digit.
const QString sha =
    QStringLiteral("0123456789abcdef00ff7a7b7c7d7e7f0123456789abcdef00ff7a7b7c7d7e7f");

// Items that use every field, and the edges of how the list holds them: absent against
// empty texts, a hash that is no lower-case SHA-256 hex, an item without an id.
QList<ClipboardItem> variedItems()
{
    // The item at index 3 has no id and holds present but empty optionals (thumbnail, audio path,
    // title). The item at index 5 has a present, null textContent. Indices 5 to 7 leave kind at
    // its default, and the text filters below count them as text.
    return {
        ClipboardItem{.id = 1,
                      .kind = ClipboardItemKind::text,
                      .textContent = QStringLiteral("hello"),
                      .previewTitle = QStringLiteral("hello"),
                      .sourceBundleID = QStringLiteral("org.example.Editor"),
                      .sourceAppName = QStringLiteral("Editor"),
                      .contentHash = sha,
                      .byteSize = 5,
                      .createdAt = at,
                      .lastCopiedAt = at.addSecs(5)},
        ClipboardItem{.id = 2,
                      .kind = ClipboardItemKind::link,
                      .textContent = QStringLiteral("https://example.com/a"),
                      .url = QStringLiteral("https://example.com/a"),
                      .previewTitle = QStringLiteral("example.com"),
                      .sourceBundleID = QStringLiteral("org.example.Browser"),
                      .sourceAppName = QStringLiteral("Browser"),
                      .contentHash = sha.toUpper(), // kept as written, not as bytes
                      .byteSize = 21,
                      .isPinned = true,
                      .pinnedAt = at.addSecs(1),
                      .createdAt = at,
                      .lastCopiedAt = at},
        ClipboardItem{.id = 3,
                      .kind = ClipboardItemKind::image,
                      .imageRelativePath = QStringLiteral("Images/a.png"),
                      .thumbnailRelativePath = QStringLiteral("Images/a-thumb.png"),
                      .previewTitle = QStringLiteral("Image"),
                      .sourceBundleID = QStringLiteral("org.example.Editor"),
                      .sourceAppName = QStringLiteral("Paint"), // same id, other name
                      .contentHash = QStringLiteral("h3"),
                      .byteSize = 1234,
                      .createdAt = at,
                      .lastCopiedAt = at},
        ClipboardItem{.kind = ClipboardItemKind::video,
                      .thumbnailRelativePath = QString(),
                      .videoRelativePath = QStringLiteral("Videos/v.mp4"),
                      .audioRelativePath = QStringLiteral(""),
                      .previewTitle = QString(),
                      .sourceAppName = QStringLiteral("Editor"),
                      .createdAt = at,
                      .lastCopiedAt = at},
        ClipboardItem{.id = 5,
                      .kind = ClipboardItemKind::text,
                      .textContent = QString(QStringLiteral("x").repeated(128)),
                      .previewTitle = QStringLiteral("xxx…"),
                      .sourceBundleID = QStringLiteral("org.example.Editor"),
                      .sourceAppName = QStringLiteral("Editor"),
                      .contentHash = sha.left(63) + u'g',
                      .byteSize = 9000,
                      .createdAt = at,
                      .lastCopiedAt = at,
                      .textIsCut = true},
        ClipboardItem{.id = 6, .textContent = QString(), .createdAt = at, .lastCopiedAt = at},
        // Titles and texts beyond Latin-1, and too long to be repacked, come back as they were.
        ClipboardItem{.id = 7,
                      .textContent = QStringLiteral("naïve café\n日本語の文"),
                      .previewTitle = QStringLiteral("naïve café 日本語の文"),
                      .contentHash = sha,
                      .createdAt = at,
                      .lastCopiedAt = at},
        ClipboardItem{.id = 8,
                      .textContent = QStringLiteral("ab\u00ff ").repeated(400),
                      .previewTitle = QStringLiteral("naïve café"),
                      .contentHash = sha,
                      .createdAt = at,
                      .lastCopiedAt = at},
    };
}

TEST(ClipboardItemListTest, GivesBackEveryItemFieldForField)
{
    const QList<ClipboardItem> items = variedItems();
    const ClipboardItemList list(items);
    ASSERT_EQ(list.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        // Reads the whole item back at index i, so every field, optional presence included, is
        // compared at once by ClipboardItem equality.
        const ClipboardItem read = list.at(i);
        EXPECT_EQ(read, items.at(i));
        // Presence survives even where the text is empty.
        EXPECT_EQ(read.textContent.has_value(), items.at(i).textContent.has_value());
        EXPECT_EQ(read.thumbnailRelativePath.has_value(),
                  items.at(i).thumbnailRelativePath.has_value());
        EXPECT_EQ(read.contentHash, items.at(i).contentHash);
        // The single-field accessors must agree with the whole item, so callers that read only the
        // id, kind, pin state or title see the same values as a full read.
        EXPECT_EQ(list.idAt(i), items.at(i).id);
        EXPECT_EQ(list.kindAt(i), items.at(i).kind);
        EXPECT_EQ(list.isPinnedAt(i), items.at(i).isPinned);
        EXPECT_EQ(list.previewTitleAt(i), items.at(i).previewTitle);
    }
    EXPECT_EQ(list.toList(), items);
}

TEST(ClipboardItemListTest, EqualsTheListItWasBuiltFromAndNoOther)
{
    const QList<ClipboardItem> items = variedItems();
    const ClipboardItemList list(items);
    EXPECT_EQ(list, ClipboardItemList(items));
    QList<ClipboardItem> changed = items;
    // Index 2 shares its bundle id with indices 0 and 4 but has another app name. Giving it
    // "Editor" must make the lists unequal, so the name is kept per item and not per bundle id.
    changed[2].sourceAppName = QStringLiteral("Editor");
    EXPECT_NE(list, ClipboardItemList(changed));
    changed = items;
    // Changes only the last hex digit of the first item's hash, from 'f' to 'e'.
    changed[0].contentHash[63] = u'e';
    EXPECT_NE(list, ClipboardItemList(changed));
    // A five-item prefix of the eight items differs in size alone.
    EXPECT_NE(list, list.mid(0, 5));
}

TEST(ClipboardItemListTest, PartsAndEntriesCopiedFromAnotherListKeepTheirItems)
{
    const QList<ClipboardItem> items = variedItems();
    const ClipboardItemList list(items);
    // mid(1, 2) takes two entries starting at index 1; mid(4) without a length runs to the end,
    // giving indices 4 to 7.
    EXPECT_EQ(list.mid(1, 2), ClipboardItemList({items.at(1), items.at(2)}));
    EXPECT_EQ(list.mid(4), ClipboardItemList({items.at(4), items.at(5), items.at(6), items.at(7)}));

    ClipboardItemList picked;
    // Counts down: "i-- > 0" tests before decrementing, so the body sees size() - 1 down to 0. The
    // text items are picked in reverse order: 7, 6, 5, 4, 0.
    for (qsizetype i = list.size(); i-- > 0;)
        if (list.kindAt(i) == ClipboardItemKind::text)
            picked.appendEntryOf(list, i);
    EXPECT_EQ(picked,
              ClipboardItemList({items.at(7), items.at(6), items.at(5), items.at(4), items.at(0)}));

    ClipboardItemList shortened = list;
    // Resizing the copy to 2 keeps its first two items and leaves the source list's eight.
    shortened.resize(2);
    EXPECT_EQ(shortened.toList(), items.mid(0, 2));
    EXPECT_EQ(list.size(), items.size()); // the copy changed alone
}

TEST(ClipboardItemListTest, ListsReferencingAnotherListsEntriesKeepTheirItems)
{
    const QList<ClipboardItem> items = variedItems();
    // Not const: the history is changed later to show that referencing lists do not follow it.
    ClipboardItemList history(items);
    const ClipboardItem outside{
        .id = 40, .previewTitle = QStringLiteral("elsewhere"), .createdAt = at, .lastCopiedAt = at};

    // Entries of the history, one read elsewhere, and entries of the history taken through
    // a list that references it too (a filter of a search result).
    ClipboardItemList result = ClipboardItemList::referencing(history);
    // Copies the history's entry at index 6 into result, which was made to reference the history.
    result.appendEntryOf(history, 6);
    // An item that comes from no list, so result mixes referenced entries with one item of its
    // own.
    result.append(outside);
    result.appendEntryOf(history, 1);
    result.appendEntryOf(history, 0);
    const QList<ClipboardItem> expected = {items.at(6), outside, items.at(1), items.at(0)};
    EXPECT_EQ(result.toList(), expected);
    // Index 1 is the outside item, whose id is 40.
    EXPECT_EQ(result.idAt(1), 40);
    // Index 2 is history item 1, the pinned link.
    EXPECT_TRUE(result.isPinnedAt(2));

    // References result, which itself references history. Of result's four entries, only the link
    // at index 2 is not text, so the filter keeps items 6, outside and 0.
    ClipboardItemList filtered = ClipboardItemList::referencing(result);
    for (qsizetype i = 0; i < result.size(); ++i)
        if (result.kindAt(i) == ClipboardItemKind::text)
            filtered.appendEntryOf(result, i);
    EXPECT_EQ(filtered.toList(), QList<ClipboardItem>({items.at(6), outside, items.at(0)}));

    // The history changing afterwards leaves the lists that reference it as they were.
    history.removeAt(0);
    history.prepend(outside);
    EXPECT_EQ(result.toList(), expected);
    EXPECT_EQ(filtered.toList(), QList<ClipboardItem>({items.at(6), outside, items.at(0)}));

    // Edits and parts of a referencing list, and a plain list built from it.
    ClipboardItemList edited = result;
    // Removes the outside item, leaving items 6, 1 and 0. Prepending item 3 and truncating to
    // three gives 3, 6, 1.
    edited.removeAt(1);
    edited.prepend(items.at(3));
    edited.truncate(3);
    EXPECT_EQ(edited.toList(), QList<ClipboardItem>({items.at(3), items.at(6), items.at(1)}));
    EXPECT_EQ(result.mid(1, 2).toList(), expected.mid(1, 2));
    ClipboardItemList plain;
    // A list built with no reference takes all of result's items and must compare equal to it.
    plain.append(result);
    EXPECT_EQ(plain, result);
    EXPECT_EQ(result.toList(), expected); // the copy changed alone
}

} // namespace
} // namespace tolvi
