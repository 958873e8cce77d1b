/*
 * Drives PreviewPaneView at its size in the panel and checks what it shows for each kind of item.
 * Each test calls setItem with an item, or none, and the current time, then reads back content(),
 * the widget for that content and metadataRows(). Counts of large texts, file sizes and pictures
 * arrive later, off the GUI thread, so tests wait on metadataUpdated, on previewThreadPool or on a
 * polled condition before they check. Showing the same item again keeps the view's state, so tests
 * give each different item its own id. Gallery saves a picture of the pane for each kind in each
 * look.
 */
#include "FeatureHistoryUI/HistoryRowFixture.h"
#include "FeatureHistoryUI/preview/PreviewPaneView.h"
#include "FeatureHistoryUI/preview/PreviewParts.h"
#include "FeatureHistoryUI/preview/PreviewPictureView.h"
#include "FeatureHistoryUI/preview/PreviewTextView.h"
#include "FeatureHistoryUI/preview/PreviewWorkers.h"
#include "clipboard/ClipboardContentClassifier.h"
#include "models/ClipboardFormatting.h"
#include "support/FakePasteboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tolvi {
namespace {

using test::galleryLooks;
using test::referenceNow;
using Content = PreviewPaneView::Content;

// The pane at its size in the panel (760 − 360 − 1 wide, the panel's height less its footer).
constexpr QSize paneSize(399, 436);

// The title falls back to the text, then to "item"; the hash is built from the kind and the first
// 32 characters of the text, so two items of one kind that start alike share it; byteSize is the
// UTF-8 length, or 0 with no text.
ClipboardItem previewItem(ClipboardItemKind kind, std::optional<QString> text,
                          const QString &title = {})
{
    ClipboardItem item{.id = 1, .kind = kind, .textContent = text};
    item.previewTitle = title.isEmpty() ? text.value_or(QStringLiteral("item")) : title;
    item.contentHash =
        QStringLiteral("%1-%2").arg(rawValue(kind), text.value_or(QString()).left(32));
    item.byteSize = text ? text->toUtf8().size() : 0;
    // Every item claims the same source app, which the first test checks on each case.
    item.sourceAppName = QStringLiteral("Text Editor");
    item.createdAt = referenceNow.addSecs(-300);
    item.lastCopiedAt = item.createdAt;
    return item;
}

// Hosts the pane in a themed window of paneSize, with its data folder in a temporary directory.
class PreviewPane : public test::ThemedWidgetTest
{
protected:
    void SetUp() override
    {
        ThemedWidgetTest::SetUp();
        // The pane resolves relative item paths against dataFolder, which is declared first and so
        // is destroyed after the pane.
        pane = std::make_unique<PreviewPaneView>(*manager, dataFolder.path());
        host = test::makeHost(themed(TolviTheme::Background::window, false));
        pane->setParent(host.get());
        host->resize(paneSize);
        pane->resize(paneSize);
        host->show();
    }
    void TearDown() override
    {
        // The pane is a child of host; deleting it first takes it out of host's children, whereas
        // deleting host first would delete the pane and leave the unique_ptr to delete it again.
        pane.reset();
        host.reset();
        ThemedWidgetTest::TearDown();
    }

    QString labelValue(const QString &label)
    {
        for (const PreviewMetadataRow &row : pane->metadataRows())
            if (row.label == label)
                return row.value;
        return QStringLiteral("<none>");
    }

    QTemporaryDir dataFolder;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<PreviewPaneView> pane;
};

TEST_F(PreviewPane, ShowsTheContentChosenByKind)
{
    // With no item, the pane shows nothing, holds no content widget and lists no rows.
    pane->setItem(std::nullopt, referenceNow);
    EXPECT_EQ(pane->content(), Content::none);
    EXPECT_EQ(pane->contentWidget(), nullptr);
    EXPECT_TRUE(pane->metadataRows().isEmpty());

    struct Case
    {
        ClipboardItem item;
        Content content;
        const char *shownText; // for text previews
        bool monospaced;
    };
    ClipboardItem link = previewItem(ClipboardItemKind::link, QStringLiteral("Example"));
    link.url = QStringLiteral("https://example.org/");
    // Cases worth noting: a text item that looks like code is shown monospaced, while a code item
    // holding prose is not; a link shows its url when it has one; a lone newline counts as more
    // than one file.
    const Case cases[] = {
        {previewItem(ClipboardItemKind::text, QStringLiteral("Plain words")), Content::text,
         "Plain words", false},
        {previewItem(ClipboardItemKind::text, QStringLiteral("#!/bin/sh\necho hi && exit 1")),
         Content::text, "#!/bin/sh\necho hi && exit 1", true},
        {previewItem(ClipboardItemKind::code, QStringLiteral("just a sentence")), Content::text,
         "just a sentence", false},
        {link, Content::text, "https://example.org/", false},
        {previewItem(ClipboardItemKind::link, QStringLiteral("no url")), Content::text, "no url",
         false},
        {previewItem(ClipboardItemKind::email, std::nullopt), Content::text, "", false},
        {previewItem(ClipboardItemKind::color, QStringLiteral("#FF6B35")), Content::colorCard,
         nullptr, false},
        {previewItem(ClipboardItemKind::file, QStringLiteral("/tmp/one.txt")),
         Content::fileThumbnail, nullptr, false},
        {previewItem(ClipboardItemKind::file, QStringLiteral("/tmp/a.txt\n/tmp/b.txt")),
         Content::files, nullptr, false},
        {previewItem(ClipboardItemKind::file, QStringLiteral("\n")), Content::files, nullptr,
         false},
    };
    qint64 id = 10;
    // The case is copied so that each item gets a fresh id; the same id would be taken as the same
    // item shown again.
    for (Case c : cases) {
        SCOPED_TRACE(c.item.previewTitle.toStdString());
        c.item.id = ++id;
        pane->setItem(c.item, referenceNow);
        EXPECT_EQ(pane->content(), c.content);
        if (c.shownText) {
            EXPECT_EQ(pane->textView()->text(), QString::fromUtf8(c.shownText));
            EXPECT_EQ(QFontInfo(pane->textView()->textFont()).fixedPitch(), c.monospaced);
        }
        EXPECT_EQ(labelValue(QStringLiteral("From")), QStringLiteral("Text Editor"));
    }
}

TEST_F(PreviewPane, ColorCardShowsTheParsedColourElseTheColourTint)
{
    pane->setItem(previewItem(ClipboardItemKind::color, QStringLiteral("rgb(255, 0, 128)")),
                  referenceNow);
    EXPECT_EQ(pane->colorCard()->swatchColor(), QColor(255, 0, 128));
    EXPECT_EQ(pane->colorCard()->caption()->text(), QStringLiteral("rgb(255, 0, 128)"));
    EXPECT_EQ(labelValue(QStringLiteral("Hex")), QStringLiteral("#FF0080"));
    // The pixel 60 px above the card's centre must carry the swatch colour, compared within a
    // tolerance by test::near.
    const QImage image = pane->grab().toImage();
    EXPECT_TRUE(test::near(
        test::pixelAt(image, pane->colorCard()->mapTo(
                                 pane.get(),
                                 pane->colorCard()->cardRect().center().toPoint() - QPoint(0, 60))),
        QColor(255, 0, 128)));

    // A different id makes the pane show this as a new item; an unparsable colour falls back to
    // the theme's colour tint and gets no Hex row.
    ClipboardItem bad = previewItem(ClipboardItemKind::color, QStringLiteral("notacolor"));
    bad.id = 2;
    pane->setItem(bad, referenceNow);
    EXPECT_EQ(pane->colorCard()->swatchColor(), themed(TolviTheme::Category::color, false));
    EXPECT_EQ(labelValue(QStringLiteral("Hex")), QStringLiteral("<none>"));
}

TEST_F(PreviewPane, LargeTextShowsAtOnceAndItsCountsFollow)
{
    QString text;
    // The text grows past syncCountLimit, so it is counted off the GUI thread rather than inside
    // setItem.
    while (text.size() <= PreviewPaneView::syncCountLimit)
        text += QStringLiteral("several words on one line\n");
    ClipboardItem big = previewItem(ClipboardItemKind::text, text);
    QSignalSpy updated(pane.get(), &PreviewPaneView::metadataUpdated);
    pane->setItem(big, referenceNow);
    EXPECT_EQ(pane->content(), Content::text);
    EXPECT_EQ(labelValue(QStringLiteral("Characters")), pendingMetadataValue);
    ASSERT_TRUE(updated.wait(5000));
    // All ASCII, so characters equal UTF-16 units; each line holds five words, so words are five
    // times the newlines.
    EXPECT_EQ(labelValue(QStringLiteral("Characters")), QString::number(text.size()));
    EXPECT_EQ(labelValue(QStringLiteral("Words")), QString::number(text.count(u'\n') * 5));

    // Shown again later, the counts are known at once.
    ClipboardItem other = previewItem(ClipboardItemKind::text, QStringLiteral("short"));
    other.id = 99;
    // Another item in between, then the big one again: its counts come back at once, with no wait
    // on the signal.
    pane->setItem(other, referenceNow);
    pane->setItem(big, referenceNow);
    EXPECT_EQ(labelValue(QStringLiteral("Characters")), QString::number(text.size()));
}

// A long text is judged as code on its beginning, at capture as in the preview: a letter
// with code only after its first megabyte is stored as text and shown in the text font;
// code at its start makes it code, shown monospaced. Whether the copy arrives as UTF-8
// bytes or as a decoded text changes nothing.
TEST_F(PreviewPane, ALongTextIsShownInTheFontOfTheKindItWasGiven)
{
    // Each prose line is 54 bytes, repeated codeTestBytes / 50 times, so the prose alone runs a
    // little past the part that is judged.
    const QByteArray prose = QByteArray("Plain words of a long letter, nothing more than that.\n")
                                 .repeated(ClipboardFormatting::codeTestBytes / 50);
    // One line of code repeated 4000 times, on either side of the prose.
    const QByteArray code = QByteArray("if (ready && !done) { run(); }\n").repeated(4000);
    const struct
    {
        const char *name;
        QByteArray bytes;
        ClipboardItemKind kind;
    } cases[] = {
        {"code after the first megabyte", prose + code, ClipboardItemKind::text},
        {"code first", code + prose, ClipboardItemKind::code},
        {"code after the first megabyte of non-ASCII prose",
         QByteArray("Żółw idzie przez łąkę i odpoczywa.\n").repeated(40000) + code,
         ClipboardItemKind::text},
    };
    const ClipboardContentClassifier classifier;
    qint64 id = 40;
    for (const auto &c : cases) {
        for (const bool asUtf8 : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (asUtf8 ? ", UTF-8" : ", decoded"));
            // A copy whose text is not held in UTF-8 is read whole, as a string.
            const QByteArray bytes = asUtf8 ? c.bytes : c.bytes + "\xff";
            test::FakePasteboard pasteboard;
            pasteboard.copy({{PasteboardType::string, bytes}});
            // The classifier decides the kind as at capture; the pane must then show that kind in
            // its font.
            const std::optional<ClassifiedContent> content = classifier.classify(pasteboard, {});
            ASSERT_TRUE(content);
            EXPECT_EQ(content->kind, c.kind);

            // QString::fromUtf8 replaces the invalid byte, so the pane gets a decoded text either
            // way.
            ClipboardItem item = previewItem(content->kind, QString::fromUtf8(bytes));
            item.id = ++id;
            item.contentHash += QString::number(id); // counted afresh, not remembered
            QSignalSpy counted(pane.get(), &PreviewPaneView::metadataUpdated);
            pane->setItem(item, referenceNow);
            // The text is long, so its counts arrive later; the wait gives the pane time to settle
            // on its font before it is checked.
            ASSERT_TRUE(counted.wait(10000));
            EXPECT_EQ(QFontInfo(pane->textView()->textFont()).fixedPitch(),
                      c.kind == ClipboardItemKind::code);
        }
    }
}

// The size of a file item is its file's, read off the GUI thread; its stored size is the
// length of its path.
TEST_F(PreviewPane, AFileShowsTheSizeOfTheFile)
{
    const QString path = dataFolder.filePath(QStringLiteral("quarterly report.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8495, 'x'));
    file.close();
    ClipboardItem item = previewItem(ClipboardItemKind::file, path, QStringLiteral("report"));
    // Before any item is set, the pane lists no Size row at all.
    ASSERT_EQ(labelValue(QStringLiteral("Size")), QStringLiteral("<none>"));
    QSignalSpy looked(pane.get(), &PreviewPaneView::metadataUpdated);
    pane->setItem(item, referenceNow);
    // The stored size is the length of the path, so the pane shows pending until the file has been
    // looked at.
    EXPECT_EQ(labelValue(QStringLiteral("Size")), pendingMetadataValue);
    ASSERT_TRUE(looked.wait(5000));
    EXPECT_EQ(labelValue(QStringLiteral("Size")), QStringLiteral("8 KB"));
    // The file's thumbnail is still being looked for: done before the pane goes.
    EXPECT_TRUE(previewThreadPool().waitForDone(5000));
    // Delivers the thumbnail's queued answer while the pane still exists.
    QCoreApplication::processEvents();
}

TEST_F(PreviewPane, AShortenedTextSaysThatMoreFollows)
{
    ClipboardItem cut =
        previewItem(ClipboardItemKind::text, QStringLiteral("the start of a long text"));
    cut.textIsCut = true;
    pane->setItem(cut, referenceNow);
    // A cut text is shown with a line holding an ellipsis after it.
    EXPECT_EQ(pane->textView()->text(), QStringLiteral("the start of a long text\n…"));
    // Six words, "the start of a long text", with "+" because the text is cut.
    EXPECT_EQ(labelValue(QStringLiteral("Words")), QStringLiteral("6+"));
    // The same content shown whole is counted afresh.
    ClipboardItem whole = cut;
    whole.id = 77;
    whole.textIsCut = false;
    // A new id and a whole text: the cut count is not reused.
    pane->setItem(whole, referenceNow);
    EXPECT_EQ(labelValue(QStringLiteral("Words")), QStringLiteral("6"));
}

TEST_F(PreviewPane, ALateCountForAnEarlierItemIsDropped)
{
    QString text;
    // Large enough to be counted off the GUI thread, so its count can arrive after the next item
    // is set.
    while (text.size() <= PreviewPaneView::syncCountLimit)
        text += QStringLiteral("alpha beta\n");
    ClipboardItem big = previewItem(ClipboardItemKind::text, text);
    pane->setItem(big, referenceNow);
    ClipboardItem small = previewItem(ClipboardItemKind::text, QStringLiteral("two words"));
    small.id = 5;
    pane->setItem(small, referenceNow);
    // Gives the big count time to arrive; it belongs to the earlier item and must not replace the
    // small text's two words.
    QTest::qWait(300);
    EXPECT_EQ(labelValue(QStringLiteral("Words")), QStringLiteral("2"));
}

// A text is held only while it is previewed: an item of another kind, or none, lets go of it.
TEST_F(PreviewPane, ATextIsLetGoOfWhenSomethingElseIsShown)
{
    // 300000 lines, so a text still held after switching away would be plain to see.
    const QString text = QStringLiteral("a line of a long text\n").repeated(300000);
    for (const std::optional<ClipboardItem> &next :
         {std::optional(previewItem(ClipboardItemKind::color, QStringLiteral("#FF0000"))),
          std::optional<ClipboardItem>()}) {
        pane->setItem(previewItem(ClipboardItemKind::text, text), referenceNow);
        ASSERT_EQ(pane->textView()->text(), text);
        // For the empty case a default item stands in, but only the colour item is shown; the
        // other step shows nothing.
        ClipboardItem other = next.value_or(ClipboardItem{});
        other.id = 42;
        pane->setItem(next ? std::optional(other) : std::nullopt, referenceNow);
        // Both the text and its rows are released, not just hidden.
        EXPECT_TRUE(pane->textView()->text().isEmpty());
        EXPECT_EQ(pane->textView()->rowCount(), 0);
    }
}

TEST_F(PreviewPane, ReselectingTheSameItemKeepsTheScrollAndUpdatesTheAge)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    ClipboardItem item = previewItem(ClipboardItemKind::text, text);
    pane->setItem(item, referenceNow);
    // Selects the first four characters, "line", as a sign of state that a fresh item would lose.
    pane->textView()->select(0, 4);
    // The same item an hour later keeps its selection, while its Copied age is worked out again
    // from the new time.
    pane->setItem(item, referenceNow.addSecs(3600));
    EXPECT_EQ(pane->textView()->selectedText(), QStringLiteral("line"));
    EXPECT_EQ(
        labelValue(QStringLiteral("Copied")),
        ClipboardFormatting::relativeDateString(item.lastCopiedAt, referenceNow.addSecs(3600)));
}

// Pictures of the pane for every kind it draws itself, in every look.
TEST_F(PreviewPane, Gallery)
{
    ClipboardItem link = previewItem(ClipboardItemKind::link,
                                     QStringLiteral("https://example.org/articles/clipboard"));
    // The link's url is its text, so the pane shows the full address.
    link.url = link.textContent;
    ClipboardItem code = previewItem(
        ClipboardItemKind::code,
        QStringLiteral("#include <vector>\n\nint sum(const std::vector<int> &values)\n{\n"
                       "    int total = 0;\n    for (int v : values)\n        total += v;\n"
                       "    return total;\n}\n"));
    ClipboardItem files =
        previewItem(ClipboardItemKind::file, QStringLiteral("/home/u/a.txt\n/home/u/b.txt"),
                    QStringLiteral("a.txt and 1 more"));
    // A picture with something to see: a sky over a hill.
    QDir(dataFolder.path()).mkpath(QStringLiteral("Images"));
    // A 1600 × 1000 picture under Images, the folder the image item's relative path points into.
    QImage photo(1600, 1000, QImage::Format_RGB32);
    {
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, 1000);
        sky.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
        sky.setColorAt(1, QColor(0xF6, 0xD3, 0x65));
        painter.fillRect(photo.rect(), sky);
        painter.setBrush(QColor(0x2E, 0x8B, 0x57));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(900, 1300), 1100, 650);
        painter.setBrush(QColor(0xFF, 0xF4, 0xC2));
        painter.drawEllipse(QPointF(1250, 250), 110, 110);
    }
    ASSERT_TRUE(photo.save(dataFolder.filePath(QStringLiteral("Images/photo.png"))));
    ClipboardItem image{.kind = ClipboardItemKind::image,
                        .imageRelativePath = QStringLiteral("Images/photo.png")};
    image.previewTitle = QStringLiteral("Image 1600 × 1000");
    image.contentHash = QStringLiteral("photo");
    // The stored size is the real size of the saved PNG.
    image.byteSize = QFileInfo(dataFolder.filePath(QStringLiteral("Images/photo.png"))).size();
    image.lastCopiedAt = referenceNow.addSecs(-30);
    // A file item naming the photo, shown as a thumbnail of that file.
    ClipboardItem photoFile = previewItem(ClipboardItemKind::file,
                                          dataFolder.filePath(QStringLiteral("Images/photo.png")),
                                          QStringLiteral("photo.png"));
    {
        QFile notes(dataFolder.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write(QByteArray("Notes from the meeting.\n").repeated(120));
    }
    // A text file has no picture of its own, so the pane shows the file's symbol.
    ClipboardItem textFile =
        previewItem(ClipboardItemKind::file, dataFolder.filePath(QStringLiteral("notes.txt")),
                    QStringLiteral("notes.txt"));
    const struct
    {
        const char *name;
        std::optional<ClipboardItem> item;
        Content content;
    } shots[] = {
        {"image", image, Content::image},
        {"file-thumbnail", photoFile, Content::fileThumbnail},
        {"file-without-thumbnail", textFile, Content::fileThumbnail}, // the file's symbol
        {"none", std::nullopt, Content::none},
        {"text",
         previewItem(
             ClipboardItemKind::text,
             QStringLiteral("Dear team,\n\nthe history panel now previews every kind of item. Long "
                            "paragraphs wrap to the width of the pane and scroll when they do not "
                            "fit.\n\nThanks!")),
         Content::text},
        {"code", code, Content::text},
        {"link", link, Content::text},
        {"email", previewItem(ClipboardItemKind::email, QStringLiteral("someone@example.com")),
         Content::text},
        {"color", previewItem(ClipboardItemKind::color, QStringLiteral("#FF6B35")),
         Content::colorCard},
        {"color-unparsable", previewItem(ClipboardItemKind::color, QStringLiteral("not a colour")),
         Content::colorCard},
        {"files", files, Content::files},
    };
    for (const auto &look : galleryLooks) {
        // Applies the look, then paints the host's window in that look's background so the picture
        // shows the pane on its real ground.
        use(look);
        QPalette palette = host->palette();
        palette.setColor(QPalette::Window, themed(TolviTheme::Background::window, look.dark));
        host->setPalette(palette);
        // Ids start again for each look; within a look each shown item is new, and the "none" shot
        // takes no id.
        qint64 id = 100;
        for (const auto &[name, item, content] : shots) {
            SCOPED_TRACE(name);
            std::optional<ClipboardItem> shown = item;
            if (shown)
                shown->id = ++id;
            pane->setItem(shown, referenceNow);
            // The picture decoded for the laid-out pane, not the first answer, which may have
            // been asked for before the pane had its size.
            auto fills = [](const PreviewPictureView *view) {
                const QImage &picture = view->picture();
                // The picture counts as decoded for the laid-out pane once it is within 90% of the
                // view's width or height.
                return !picture.isNull() && (picture.width() >= view->width() * 0.9 ||
                                             picture.height() >= view->height() * 0.9);
            };
            if (pane->content() == Content::image) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return fills(pane->imageView()); }, 5000));
            }
            if (shown && shown->previewTitle == QStringLiteral("photo.png")) {
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return fills(pane->fileThumbnailView()); }, 5000));
            }
            // A file's size is read off the GUI thread; the picture waits until it is no longer
            // pending.
            if (shown && shown->kind == ClipboardItemKind::file) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return labelValue(QStringLiteral("Size")) != pendingMetadataValue; },
                    5000));
            }
            // Lets queued paints and answers land before the pane is grabbed.
            QCoreApplication::processEvents();
            // Saved as preview-<shot>-<look>, one file per kind and look.
            test::saveToGallery(
                host->grab(), QStringLiteral("preview-%1-%2").arg(QLatin1String(name), look.tag()));
            EXPECT_EQ(pane->content(), content);
        }
    }
}

} // namespace
} // namespace tolvi
