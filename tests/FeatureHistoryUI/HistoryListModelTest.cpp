/*
 * Tests HistoryListModel, the flat row list built over the fixture's view model, with "Pinned" and
 * "Recent" header rows among the items and quick-paste slot numbers on the first items. Each test
 * starts from twelve stored texts, with a QAbstractItemModelTester watching the list from its
 * creation. The tester reports broken model signals as warnings, the handler collects them, and
 * TearDown fails the test if any arrived. The tests check how rows map to items and slots, that
 * ordinary store changes arrive as inserts, moves and removals with no reset, and that new
 * searches, filters and large bursts reset instead.
 */
#include "FeatureHistoryUI/HistoryListModel.h"
#include "HistoryStoreFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace tolvi {
namespace {

using namespace test;
using namespace std::chrono_literals;

// The model tester and Qt report broken model signals as warnings: collect them.
QStringList modelWarnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only debug and info output is ignored; warnings, criticals and fatal messages all count as
    // failures in TearDown.
    if (type != QtDebugMsg && type != QtInfoMsg)
        modelWarnings << message;
}

class HistoryListModelTest : public HistoryStoreFixture
{
protected:
    void TearDown() override
    {
        // The default handler goes back first, so output after the check is not collected into the
        // next test's list.
        qInstallMessageHandler(nullptr);
        EXPECT_EQ(modelWarnings, QStringList{});
    }
    void SetUp() override
    {
        modelWarnings.clear();
        qInstallMessageHandler(collectWarnings);
        // The second argument falls as i rises, so item 11 ends up newest and is shown first under
        // "Recent".
        for (int i = 0; i < 12; ++i)
            ids.push_back(*storeText(QStringLiteral("item %1").arg(i), 100 - i).id);
        makeModel();
        // The view model settles before the list is built, so the list and the tester start from
        // all twelve items.
        settle();
        list = std::make_unique<HistoryListModel>(*model, time);
        tester = std::make_unique<QAbstractItemModelTester>(
            list.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    // The rows as shown: item titles, headers in capitals.
    QStringList rows() const
    {
        QStringList result;
        for (int row = 0; row < list->rowCount(); ++row) {
            const QString header = list->index(row).data(SectionHeaderRole).toString();
            result
                << (header.isEmpty()
                        ? list->index(row).data(HistoryItemRole).value<ClipboardItem>().previewTitle
                        : header.toUpper());
        }
        return result;
    }

    std::vector<qint64> ids; // ids[0] is the oldest item
    std::unique_ptr<HistoryListModel> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(HistoryListModelTest, headersAndSlotsFollowThePinnedCount)
{
    EXPECT_EQ(list->rowCount(), 12);
    EXPECT_EQ(list->pinnedHeaderRow(), -1); // no pinned item: no header at all
    // Slots 1 to 9 go to the first nine rows; every later row gets 0.
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(list->index(row).data(QuickPasteSlotRole).toInt(), row < 9 ? row + 1 : 0);

    store.setPinned(ids[3], true);
    time.advance(1s);
    store.setPinned(ids[5], true);
    deliver();
    const QStringList shown = rows();
    EXPECT_EQ(shown.mid(0, 5), (QStringList{"PINNED", "item 3", "item 5", "RECENT", "item 11"}));
    // Row 0 is the "Pinned" header, so the first item sits at row 1. The third item (item 11) sits
    // at row 4, after two pinned rows and the "Recent" header.
    EXPECT_EQ(list->rowForItem(0), 1);
    EXPECT_EQ(list->rowForItem(2), 4);
    // Row 3 is the "Recent" header, which maps to no item.
    EXPECT_EQ(list->itemForRow(3), -1);
    EXPECT_EQ(list->index(4).data(QuickPasteSlotRole).toInt(), 3); // slots count items only
    // Rows 1, 2 and 4 to 10 hold nine items, so row 10 takes the last slot.
    EXPECT_EQ(list->index(10).data(QuickPasteSlotRole).toInt(), 9);
    EXPECT_EQ(list->index(11).data(QuickPasteSlotRole).toInt(), 0); // the tenth item

    // Only pinned items: no "Recent" header.
    store.deleteAll(true);
    deliver();
    // Only the two pinned items remain after deleteAll.
    EXPECT_EQ(rows(), (QStringList{"PINNED", "item 3", "item 5"}));
}

TEST_F(HistoryListModelTest, usualChangesMoveRowsInsteadOfResetting)
{
    // A row the view holds on to (hover, scroll anchor) survives every step below.
    const QPersistentModelIndex anchor = list->index(6); // "item 5"
    // Every step below must leave this count unchanged.
    const int resetsBefore = list->resetCount();
    QSignalSpy inserted(list.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(list.get(), &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(list.get(), &QAbstractItemModel::rowsRemoved);

    struct Step
    {
        const char *what;
        std::function<void()> change;
        QStringList firstRows;
    };
    const Step steps[] = {
        {"a new copy",
         [&] { storeText(QStringLiteral("fresh")); },
         {"fresh", "item 11", "item 10"}},
        {"a copy again of an older item",
         [&] {
             ClipboardItem again = store.fetchAll().at(9); // item 3
             // A copy time 50 seconds ahead makes item 3 the newest, so the bump moves it to the
             // top.
             again.lastCopiedAt = time.now().addSecs(50);
             store.insertOrBumpDuplicate(again);
         },
         {"item 3", "fresh", "item 11"}},
        {"a removal", [&] { store.deleteItem(ids[11]); }, {"item 3", "fresh", "item 10"}},
        {"a pin", [&] { store.setPinned(ids[1], true); }, {"PINNED", "item 1", "RECENT", "item 3"}},
        {"an unpin", [&] { store.setPinned(ids[1], false); }, {"item 3", "fresh", "item 10"}},
        {"pinning the newest",
         [&] { store.setPinned(ids[3], true); },
         {"PINNED", "item 3", "RECENT", "fresh"}},
    };
    for (const Step &step : steps) {
        step.change();
        deliver();
        EXPECT_EQ(rows().mid(0, step.firstRows.size()), step.firstRows) << step.what;
        EXPECT_EQ(list->resetCount(), resetsBefore) << step.what;
        ASSERT_TRUE(anchor.isValid()) << step.what;
        EXPECT_EQ(anchor.data(HistoryItemRole).value<ClipboardItem>().previewTitle, "item 5")
            << step.what;
        // The updated list must match a list built anew from the same view model, so incremental
        // moves give the same rows as a rebuild.
        EXPECT_EQ(rows(), [&] {
            QStringList expected;
            HistoryListModel fresh(*model, time);
            for (int row = 0; row < fresh.rowCount(); ++row) {
                const QString header = fresh.index(row).data(SectionHeaderRole).toString();
                expected << (header.isEmpty() ? fresh.index(row)
                                                    .data(HistoryItemRole)
                                                    .value<ClipboardItem>()
                                                    .previewTitle
                                              : header.toUpper());
            }
            return expected;
        }()) << step.what;
    }
    EXPECT_GE(inserted.size(), 1);
    // The bump and the pin and unpin steps should arrive as moves.
    EXPECT_GE(moved.size(), 2);
    EXPECT_GE(removed.size(), 1);
}

TEST_F(HistoryListModelTest, aNewSearchOrFilterOrALargeChangeResets)
{
    const int before = list->resetCount();
    model->setSearchQuery(QStringLiteral("item"));
    settle();
    EXPECT_EQ(list->resetCount(), before + 1);
    model->setSelectedKindFilter(ClipboardItemKind::text);
    deliver();
    EXPECT_EQ(list->resetCount(), before + 2);

    // More insertions than the list diffs at once; resetFilters and settle absorb this first
    // burst.
    for (int i = 0; i < HistoryListModel::maximumDiffOperations + 5; ++i)
        storeText(QStringLiteral("burst %1").arg(i));
    model->resetFilters();
    settle();
    const int afterBurst = list->resetCount();
    for (int i = 0; i < HistoryListModel::maximumDiffOperations + 5; ++i)
        storeText(QStringLiteral("second burst %1").arg(i));
    // The second burst arrives in one delivery, beyond maximumDiffOperations, so the list resets
    // once instead of diffing.
    deliver();
    EXPECT_EQ(list->resetCount(), afterBurst + 1);
    EXPECT_EQ(list->rowCount(), 12 + 2 * (HistoryListModel::maximumDiffOperations + 5));
}

} // namespace
} // namespace tolvi
