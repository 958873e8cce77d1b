/*
 * Checks the metadata rows the preview pane lists for an item, and the counts and sizes behind
 * them. previewMetadataRows takes an item, the current time, the facts gathered so far and the
 * data folder, and the tests read its rows back by label through labels and valueOf.
 * PreviewMetadataFacts carries an optional picture size, text counts and file size; a fact not yet
 * known drops its row for some kinds and shows pendingMetadataValue or unknownMetadataValue for
 * others. fileSizeOnDisk and computePreviewTextFacts are also tested on their own, against real
 * files and Unicode text.
 */
#include "FeatureHistoryUI/preview/PreviewMetadata.h"
#include "FeatureHistoryUI/HistoryRowFixture.h"
#include "FeatureHistoryUI/preview/PreviewTextFacts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

using test::referenceNow;

// Labels are kept in row order, so each case also checks where a row sits, for instance that From
// comes right after Kind.
QStringList labels(const QList<PreviewMetadataRow> &rows)
{
    QStringList result;
    for (const PreviewMetadataRow &row : rows)
        result.append(row.label);
    return result;
}

QString valueOf(const QList<PreviewMetadataRow> &rows, const QString &label)
{
    for (const PreviewMetadataRow &row : rows)
        if (row.label == label)
            return row.value;
    return QStringLiteral("<none>");
}

// Every item here is 2048 bytes, which shows as "2 KB", and was last copied 120 seconds before
// referenceNow, with its creation at the same moment.
ClipboardItem item(ClipboardItemKind kind)
{
    ClipboardItem result{.id = 7, .kind = kind, .previewTitle = QStringLiteral("title")};
    result.byteSize = 2048;
    result.lastCopiedAt = referenceNow.addSecs(-120);
    result.createdAt = result.lastCopiedAt;
    return result;
}

TEST(PreviewMetadata, RowsFollowTheKindAndWhatIsKnown)
{
    const QString folder = QStringLiteral("/home/u/.local/share/Tolvi");
    // One item, the facts already known about it, and the labels expected in that order.
    struct Case
    {
        const char *name;
        ClipboardItem item;
        PreviewMetadataFacts facts;
        QStringList labels;
    };
    ClipboardItem image = item(ClipboardItemKind::image);
    image.imageRelativePath = QStringLiteral("Images/A.png");
    ClipboardItem text = item(ClipboardItemKind::text);
    // Accented letters and an emoji with a skin-tone modifier, so counts go by what a reader sees
    // rather than by UTF-16 units.
    text.textContent = QStringLiteral("héllo wörld 👍🏽");
    // An item with no textContent has nothing to count, so it gets no count rows.
    ClipboardItem absentText = item(ClipboardItemKind::text);
    ClipboardItem code = item(ClipboardItemKind::code);
    code.textContent = QStringLiteral("int x;");
    ClipboardItem video = item(ClipboardItemKind::video);
    video.videoRelativePath = QStringLiteral("Videos/X.mp4");
    ClipboardItem audioWithoutPath = item(ClipboardItemKind::audio);
    ClipboardItem rgb = item(ClipboardItemKind::color);
    rgb.textContent = QStringLiteral("rgb(255, 0, 128)");
    ClipboardItem notAColor = item(ClipboardItemKind::color);
    notAColor.textContent = QStringLiteral("notacolor");
    ClipboardItem named = item(ClipboardItemKind::link);
    named.sourceAppName = QStringLiteral("Files");
    // A bundle ID alone gives no From row; only a source app name does, as the last two cases
    // show.
    ClipboardItem idOnly = item(ClipboardItemKind::email);
    idOnly.sourceBundleID = QStringLiteral("org.example.Mail");

    // The rows every item gets, in this order; each case adds to them.
    const QStringList base = {"Kind", "Copied", "Size"};
    // The "text" case passes counts while "text counting" passes none and still lists both count
    // rows, their values pending; "code" passes counts yet gets no count rows, and an image gets
    // Dimensions only once its size is read.
    const Case cases[] = {
        {"image read", image, {QSize(1200, 800), {}}, base + QStringList{"Dimensions"}},
        {"image unread", image, {}, base},
        {"text",
         text,
         {{}, PreviewTextFacts{false, 13, 2}},
         base + QStringList{"Characters", "Words"}},
        {"text counting", text, {}, base + QStringList{"Characters", "Words"}},
        {"absent text", absentText, {}, base},
        {"code", code, {{}, PreviewTextFacts{true, 6, 2}}, base},
        {"video", video, {}, base + QStringList{"Path"}},
        {"audio without path", audioWithoutPath, {}, base},
        {"rgb colour", rgb, {}, base + QStringList{"Hex"}},
        {"not a colour", notAColor, {}, base},
        {"name without id", named, {}, QStringList{"Kind", "From", "Copied", "Size"}},
        {"id without name", idOnly, {}, base},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<PreviewMetadataRow> rows =
            previewMetadataRows(c.item, referenceNow, c.facts, folder);
        EXPECT_EQ(labels(rows), c.labels);
    }

    const auto rowsOf = [&](const ClipboardItem &i, const PreviewMetadataFacts &facts = {}) {
        return previewMetadataRows(i, referenceNow, facts, folder);
    };
    // Values are formatted from the facts: a read size as width × height, counts as plain numbers.
    EXPECT_EQ(valueOf(rowsOf(image, {QSize(1200, 800), {}}), "Dimensions"),
              QStringLiteral("1200 × 800"));
    EXPECT_EQ(valueOf(rowsOf(text, {{}, PreviewTextFacts{false, 13, 3}}), "Characters"),
              QStringLiteral("13"));
    EXPECT_EQ(valueOf(rowsOf(text, {{}, PreviewTextFacts{false, 13, 3}}), "Words"),
              QStringLiteral("3"));
    // Without counts in the facts, the Words row holds the pending marker rather than a number.
    EXPECT_EQ(valueOf(rowsOf(text), "Words"), pendingMetadataValue);
    // A cut text is only the start of the item, so its counts get a "+" to say that more follows.
    ClipboardItem cut = text;
    cut.textIsCut = true;
    EXPECT_EQ(valueOf(rowsOf(cut, {{}, PreviewTextFacts{false, 13, 3}}), "Characters"),
              QStringLiteral("13+"));
    EXPECT_EQ(valueOf(rowsOf(cut, {{}, PreviewTextFacts{false, 13, 3}}), "Words"),
              QStringLiteral("3+"));
    // Each channel of rgb(255, 0, 128) becomes two hex digits: 255 is FF, 0 is 00, 128 is 80.
    EXPECT_EQ(valueOf(rowsOf(rgb), "Hex"), QStringLiteral("#FF0080"));
    // The Path row joins the data folder and the item's relative path with a slash.
    EXPECT_EQ(valueOf(rowsOf(video), "Path"), folder + QStringLiteral("/Videos/X.mp4"));
    // The Path row is the last for a video and is elided in the middle, keeping both ends of a
    // long path in view.
    EXPECT_EQ(rowsOf(video).last().elide, Qt::ElideMiddle);
    EXPECT_EQ(valueOf(rowsOf(image), "Kind"), QStringLiteral("Image"));
    EXPECT_EQ(valueOf(rowsOf(image), "Size"), QStringLiteral("2 KB"));
    EXPECT_EQ(valueOf(rowsOf(named), "From"), QStringLiteral("Files"));
    // The From row, second after Kind, is flagged as the source row.
    EXPECT_TRUE(rowsOf(named)[1].isSource);
}

// A file item's stored size counts the bytes of its path; the preview shows what the file
// holds on disk, once looked at.
TEST(PreviewMetadata, AFileShowsItsSizeOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("quarterly report.pdf"));
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    // Two files of 8495 and 505 bytes in the temporary folder.
    for (const auto &[path, size] : {std::pair{report, 8495}, std::pair{notes, 505}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    // Paths are joined by newlines, as a file item holds them; two files add up, 8495 + 505 =
    // 9000, while a folder, a missing file or no path at all gives no byte count.
    const struct
    {
        const char *name;
        QString paths;
        std::optional<qint64> bytes;
    } cases[] = {
        {"a file", report, 8495},
        {"two files", report + u'\n' + notes, 9000},
        {"a folder", dir.path(), std::nullopt},
        {"a file that is gone", dir.filePath(QStringLiteral("gone.txt")), std::nullopt},
        {"nothing", QString(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileSizeOnDisk(c.paths).bytes, c.bytes);
    }

    // The stored byteSize is only the UTF-8 length of the path, so "8 KB" can only come from the
    // file on disk.
    ClipboardItem file = item(ClipboardItemKind::file);
    file.textContent = report;
    file.byteSize = report.toUtf8().size();
    const auto size = [&](const PreviewMetadataFacts &facts) {
        return valueOf(previewMetadataRows(file, referenceNow, facts, QString()), "Size");
    };
    // No file facts yet: pending. Facts for 8495 bytes: "8 KB". Facts holding no bytes: unknown.
    EXPECT_EQ(size({}), pendingMetadataValue);
    EXPECT_EQ(size({.files = fileSizeOnDisk(report)}), QStringLiteral("8 KB"));
    EXPECT_EQ(size({.files = FileSizeOnDisk{}}), unknownMetadataValue);
}

// Characters are counted as user-perceived characters (grapheme clusters), and an emoji counts as
// a word.
TEST(PreviewTextFacts, CountsUserPerceivedCharactersAndWords)
{
    struct Case
    {
        QString text;
        qsizetype characters;
        qsizetype words;
    };
    // Traced for the first case: h é l l o, a space, w ö r l d, a space and the thumbs-up with its
    // modifier make 13 characters and 3 words; CRLF is one character; each pair of regional
    // indicators is one flag.
    const Case cases[] = {
        {QStringLiteral("héllo wörld 👍🏽"), 13, 3},
        {QString(), 0, 0},
        {QStringLiteral("a\r\nb"), 3, 2},
        {QStringLiteral("e\u0301t\u00e9"), 3, 1}, // a combining accent joins its letter
        {QStringLiteral("line one\nline two\n"), 18, 4},
        {QStringLiteral("🇩🇪🇫🇷"), 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const PreviewTextFacts facts = computePreviewTextFacts(c.text);
        EXPECT_EQ(facts.characters, c.characters);
        EXPECT_EQ(facts.words, c.words);
    }
    // A shell script with a shebang and operators looks like code; a plain sentence does not.
    EXPECT_TRUE(
        computePreviewTextFacts(QStringLiteral("#!/bin/sh\necho hi && exit 1\n")).looksLikeCode);
    EXPECT_FALSE(
        computePreviewTextFacts(QStringLiteral("Dear team, see you at noon.")).looksLikeCode);
}

} // namespace
} // namespace tolvi
