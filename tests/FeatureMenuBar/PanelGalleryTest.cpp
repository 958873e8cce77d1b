// Pictures of the whole history panel, light and dark, for people to look at: every kind in
// the Pinned and Recent sections with a text, an image and a colour selected, a hovered row,
// and a search without a result.

#include "../FeatureHistoryUI/PanelFixture.h"
#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviVibrancyView.h"
#include "FeatureHistoryUI/HistoryListModel.h"
#include "FeatureHistoryUI/preview/PreviewPaneView.h"
#include "FeatureHistoryUI/preview/PreviewPictureView.h"
#include "FeatureHistoryUI/preview/PreviewTextView.h"
#include "FeatureMenuBar/TolviPanel.h"

#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <iostream>

namespace tolvi {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Kind = ClipboardItemKind;

class PanelGalleryTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        QDir().mkpath(base + "/Images");
        QImage picture(960, 600, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 600);
        sky.setColorAt(0, QColor(0x2B, 0x6C, 0xB0));
        sky.setColorAt(1, QColor(0xF6, 0xC4, 0x6B));
        painter.fillRect(picture.rect(), sky);
        painter.setBrush(QColor(0x2F, 0x4F, 0x3A));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(300, 760), 520, 330);
        painter.end();
        picture.save(base + "/Images/SUNSET.png");
        picture.scaled(320, 200).save(base + "/Images/SUNSET_thumb.png");
        QFile report(dir.path() + "/Quarterly report.pdf");
        report.open(QIODevice::WriteOnly);
        report.write(QByteArray(48000, 'x'));
        report.close();

        add(Kind::code,
            "func greet(_ name: String) -> String {\n    return \"Hello, \\(name)!\"\n}", 250);
        add(Kind::text, "Standup notes: shipped the importer, reviewing the panel next", 200);
        add(Kind::link, "https://www.debian.org/releases/bookworm/", 150,
            "https://www.debian.org/releases/bookworm/");
        add(Kind::email, "hello@example.com", 120);
        add(Kind::color, "#FF6B35", 90);
        add(Kind::file, dir.path() + "/Quarterly report.pdf", 70);
        ClipboardItem image{.kind = Kind::image,
                            .imageRelativePath = "Images/SUNSET.png",
                            .thumbnailRelativePath = "Images/SUNSET_thumb.png",
                            .previewTitle = "Image 960×600"};
        stamp(image, 50);
        store.insertOrBumpDuplicate(image);
        ClipboardItem video{.kind = Kind::video,
                            .videoRelativePath = "Videos/CLIP.mp4",
                            .previewTitle = "Screen recording.mp4"};
        stamp(video, 40);
        store.insertOrBumpDuplicate(video);
        ClipboardItem audio{.kind = Kind::audio,
                            .audioRelativePath = "Audio/NOTE.m4a",
                            .previewTitle = "Voice memo.m4a"};
        stamp(audio, 30);
        store.insertOrBumpDuplicate(audio);
        add(Kind::text, "The quick brown fox jumps over the lazy dog", 8);
        const ClipboardItemList all = store.fetchAll();
        store.setPinned(*all.at(9).id, true); // the code snippet, then the standup notes
        time.advance(1s);
        store.setPinned(*all.at(8).id, true);
        makeModel();
        settle();
    }

    void add(Kind kind, const QString &text, int minutesAgo, std::optional<QString> url = {})
    {
        ClipboardItem item{.kind = kind,
                           .textContent = text,
                           .url = url,
                           .previewTitle = text.section('\n', 0, 0)};
        stamp(item, minutesAgo);
        store.insertOrBumpDuplicate(item);
    }
    void stamp(ClipboardItem &item, int minutesAgo)
    {
        item.contentHash = item.previewTitle;
        item.byteSize = item.textContent ? item.textContent->toUtf8().size() : 1234567;
        item.createdAt = time.now().addSecs(-60 * minutesAgo);
        item.lastCopiedAt = item.createdAt;
    }

    // A fresh panel in the look, showing the view model's state.
    std::unique_ptr<TolviPanel> panelFor(const ThemedLook &look)
    {
        use(look);
        makeView();
        auto panel = std::make_unique<TolviPanel>(view.release(), compositor);
        panel->move(0, 0);
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }
    void selectTitle(const QString &title)
    {
        for (int i = 0; i < model->items().size(); ++i)
            if (model->items().at(i).previewTitle == title)
                model->setSelectedIndex(i);
    }
    void save(TolviPanel &panel, const QString &name, const ThemedLook &look)
    {
        QTest::qWait(150); // previews decoded off the GUI thread
        saveToGallery(panel.grab(), QStringLiteral("panel-%1-%2").arg(name, look.tag()));
    }

    FixedCompositorStatus compositor{false};
};

TEST_F(PanelGalleryTest, everyKindInThePinnedAndRecentSections)
{
    for (const ThemedLook &look : galleryLooks) {
        model->setSelectedIndex(2); // the newest recent item, a text
        auto panel = panelFor(look);
        HistoryPanelView *shown = panel->findChild<HistoryPanelView *>();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->listModel()->index(0).data(SectionHeaderRole).toString(), "Pinned");
        EXPECT_EQ(shown->listModel()->index(3).data(SectionHeaderRole).toString(), "Recent");
        save(*panel, "history", look);
    }
}

TEST_F(PanelGalleryTest, anImageAndAColourSelected)
{
    for (const ThemedLook &look : {galleryLooks[0], galleryLooks[1]}) {
        selectTitle("Image 960×600");
        auto panel = panelFor(look);
        PreviewPaneView *preview = panel->findChild<PreviewPaneView *>();
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->content(), PreviewPaneView::Content::image);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !preview->imageView()->isShowingFallback(); }, 3000));
        save(*panel, "image-selected", look);

        selectTitle("#FF6B35");
        panel = panelFor(look);
        // Arrowing away and back scrolls the selected row into the middle of the list.
        model->moveSelectionDown();
        model->moveSelectionUp();
        save(*panel, "colour-selected", look);
    }
}

// A text longer than the selection reads at once: once its whole length has come, the
// preview scrolls over all of it and counts all of it.
TEST_F(PanelGalleryTest, aLongTextSelected)
{
    QString log;
    for (int i = 0; log.size() <= ClipboardListViewModel::previewTextLength + 1000; ++i)
        log += QStringLiteral("2026-12-16 21:%1:%2 worker %3: synced %4 items in %5 ms\n")
                   .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 7)
                   .arg(i * 13 % 977)
                   .arg(i * 7 % 89);
    add(Kind::text, log, 1);
    settle();
    for (const ThemedLook &look : {galleryLooks[0], galleryLooks[1]}) {
        selectTitle(log.section(u'\n', 0, 0));
        auto panel = panelFor(look);
        PreviewPaneView *preview = panel->findChild<PreviewPaneView *>();
        ASSERT_TRUE(preview);
        auto counted = [&] {
            deliver();
            for (const PreviewMetadataRow &row : preview->metadataRows())
                if (row.label == QStringLiteral("Characters"))
                    return row.value == QString::number(log.size());
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(counted, 10000));
        EXPECT_EQ(preview->textView()->text(), log);
        save(*panel, "long-text-selected", look);
    }
}

TEST_F(PanelGalleryTest, aHoveredRowAndASearchWithoutResult)
{
    for (const ThemedLook &look : {galleryLooks[0], galleryLooks[1]}) {
        model->setSelectedIndex(0);
        auto panel = panelFor(look);
        QListView *list = panel->findChild<HistoryPanelView *>()->listView();
        const QRect row = list->visualRect(list->model()->index(5, 0));
        QTest::mouseMove(list->viewport(), row.center());
        QTest::qWait(400); // the hover's spring
        save(*panel, "hover", look);
        // The hovered row is filled, where the next row leaves the list's background.
        const QImage rows = list->viewport()->grab().toImage();
        const QRect next = list->visualRect(list->model()->index(6, 0));
        EXPECT_NE(rows.pixelColor(row.left() + 10, row.center().y()),
                  rows.pixelColor(next.left() + 10, next.center().y()));

        model->setSearchQuery(QStringLiteral("zebra"));
        settle();
        panel = panelFor(look);
        save(*panel, "no-matches", look);
        const HistoryPanelView *shown = panel->findChild<HistoryPanelView *>();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->emptyState()->isVisibleTo(shown));
        model->resetFilters();
        settle();
    }
}

// The panel over a busy window (a page of dense text) where the compositor blurs nothing,
// at the most see-through setting: the search row, the chips, the list and the preview
// stand on an opaque surface, so no text behind shows through them, while the footer keeps
// the setting's translucency. How
// much shows through is measured by putting the panel over black and over white: where
// the surface is opaque the two pictures are the same.
TEST_F(PanelGalleryTest, overABusyWindowWithoutBlurTheListAndPreviewHideWhatIsBehind)
{
    compositor.setCompositing(true);
    manager->setVibrancyTranslucency(1.0);
    auto luminance = [](const QColor &c) { return Rgba::fromQColor(c).relativeLuminance(); };
    auto contrast = [&](const QColor &a, const QColor &b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (const ThemedLook &look : {galleryLooks[0], galleryLooks[1]}) {
        selectTitle(
            QStringLiteral("Standup notes: shipped the importer, reviewing the panel next"));
        auto panel = panelFor(look);
        ASSERT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
        QTest::qWait(150);
        const QImage shot =
            panel->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        auto over = [&](const QImage &behind) {
            QImage composed = behind.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            composed.setDevicePixelRatio(shot.devicePixelRatio());
            QPainter painter(&composed);
            painter.drawImage(QPoint(0, 0), shot);
            return composed;
        };
        QImage black(shot.size(), QImage::Format_ARGB32_Premultiplied);
        black.fill(Qt::black);
        QImage white(shot.size(), QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::white);
        const QImage onBlack = over(black), onWhite = over(white);

        HistoryPanelView *view = panel->findChild<HistoryPanelView *>();
        const qreal ratio = shot.devicePixelRatio();
        // The largest contrast between the panel over black and over white inside an area:
        // what text behind it could show at most.
        // Only inside the window's rounded shape: its corners are the desktop's.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(panel->rect()).adjusted(2, 2, -2, -2),
                             TolviPanelFrame::cornerRadius - 2, TolviPanelFrame::cornerRadius - 2);
        auto showThrough = [&](const QRect &area) {
            double worst = 1;
            for (int y = area.top(); y <= area.bottom(); y += 2) {
                for (int x = area.left(); x <= area.right(); x += 2) {
                    if (!shape.contains(QPointF(x + 0.5, y + 0.5)))
                        continue;
                    const QPoint pixel = (QPointF(x, y) * ratio).toPoint();
                    worst = std::max(
                        worst, contrast(onBlack.pixelColor(pixel), onWhite.pixelColor(pixel)));
                }
            }
            return worst;
        };
        for (QWidget *surface : view->readingSurfaces()) {
            const QRect area(surface->mapTo(panel.get(), QPoint(0, 0)), surface->size());
            const double through = showThrough(area);
            EXPECT_LT(through, 1.01) << surface->metaObject()->className();
            std::cout << look.tag().toStdString() << " " << surface->metaObject()->className()
                      << ": text behind shows through at " << through << ":1\n";
        }
        // The footer keeps the setting's translucency (never below 0.9 without blur).
        const QRect footer(16, HistoryPanelView::panelHeight - 20, 200, 12);
        std::cout << look.tag().toStdString() << " footer: text behind shows through at "
                  << showThrough(footer) << ":1\n";

        // The panel's own text over the busy window: a page of black lines on white.
        QImage page(shot.size(), QImage::Format_ARGB32_Premultiplied);
        page.setDevicePixelRatio(ratio);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            painter.setPen(Qt::black);
            painter.setFont(TolviTheme::systemFont(13));
            const QString line = QStringLiteral(
                "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis ");
            for (int y = 14; y < HistoryPanelView::panelHeight; y += 16)
                painter.drawText(QPoint(4 - (y % 48), y), line + line);
        }
        const QImage busy = over(page);
        const QColor primary =
            TolviTheme::TextColor::primary.resolve(*manager, look.dark).toQColor();
        const QColor listBackground =
            busy.pixelColor(QPoint(view->listView()->mapTo(
                                panel.get(), QPoint(4, view->listView()->height() - 4))) *
                            ratio);
        const double textContrast = contrast(test::over(primary, listBackground), listBackground);
        EXPECT_GE(textContrast, 4.5);
        std::cout << look.tag().toStdString() << ": the list's text reads at " << textContrast
                  << ":1 over a busy window\n";
        saveToGallery(QPixmap::fromImage(busy),
                      QStringLiteral("panel-over-busy-window-%1").arg(look.tag()));
    }
}

// Deleting asks inside the panel, in the theme: no window of its own with a title bar and
// a warning sign, nothing drawn light over a dark panel.
TEST_F(PanelGalleryTest, theDeleteConfirmationAsksInsideThePanel)
{
    for (const ThemedLook &look : {galleryLooks[0], galleryLooks[1]}) {
        model->setSelectedIndex(3);
        auto panel = panelFor(look);
        ProgramLook programLook(*manager);
        HistoryPanelView *shown = panel->findChild<HistoryPanelView *>();
        shown->requestDelete(model->items().at(3));
        QCoreApplication::processEvents();
        TolviConfirmationSheet *sheet = shown->deleteConfirmation();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->window(), panel.get());
        EXPECT_TRUE(panel->isActiveWindow() || !QApplication::activeWindow());
        if (look.dark)
            expectNothingDrawnLight(QStringLiteral("the panel asking to delete"));
        save(*panel, "delete-confirmation", look);
        sheet->cancel();
        QCoreApplication::processEvents();
        EXPECT_FALSE(shown->hasOpenDialog());
        if (look.dark)
            expectNothingDrawnLight(QStringLiteral("the panel"));
    }
}

} // namespace
} // namespace tolvi
