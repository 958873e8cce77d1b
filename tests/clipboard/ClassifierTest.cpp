// What a pasteboard becomes: the privacy markers and the classifier's decision, as one
// table over a fake pasteboard and a few real files.

#include "clipboard/ClipboardContentClassifier.h"
#include "clipboard/PrivacyPolicy.h"
#include "models/ClipboardFormatting.h"
#include "support/FakePasteboard.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tolvi {
namespace {

using test::FakePasteboard;
using Item = Pasteboard::Item;

// The source application passed to every classify call; expected() stamps its fields onto each
// expected result.
const FrontmostApp editor{QStringLiteral("org.example.Editor"), QStringLiteral("Editor")};

// Lets each table entry state only its kind and payload, with the source fields added here.
ClassifiedContent expected(ClassifiedContent content)
{
    content.sourceBundleID = editor.bundleID;
    content.sourceAppName = editor.name;
    return content;
}

// A plain-text pasteboard item, encoded as UTF-8.
Item text(const QString &value)
{
    return {PasteboardType::string, value.toUtf8()};
}

QByteArray jpeg()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The first box of an MPEG-4 file: its type and brand.
QByteArray isoMedia(const char *brand)
{
    // The four leading bytes hold NULs, so the first part is built with an explicit length of 8; a
    // plain C string would stop at the first NUL. With a four-character brand, the box is 4 size
    // bytes, "ftyp", the brand and 12 zero bytes: 24 bytes in all.
    return QByteArray("\0\0\0\x18"
                      "ftyp",
                      8) +
           brand + QByteArray(12, '\0');
}

// Creates one file in a fresh temporary folder for each file case in the table; `gone.png` is
// deliberately never written.
class ClassifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a writable folder no file case could mean anything, so the test stops here.
        ASSERT_TRUE(dir.isValid());
        writeFile(QStringLiteral("photo.JPG"), jpeg());
        // A box with the "qt  " brand, followed by more bytes, so the name and content both say
        // video.
        writeFile(QStringLiteral("clip.MOV"), isoMedia("qt  ") + "movie");
        writeFile(QStringLiteral("notes.txt"), "notes");
        // Starts with the FLAC marker, so both the extension and the content say audio.
        writeFile(QStringLiteral("song.flac"), "fLaC sound");
        // Each name carries the four-byte Ogg marker and two more bytes, one of them a NUL, hence
        // the length of 6.
        for (const char *name : {"talk.ogg", "voice.OPUS", "theme.oga"})
            writeFile(QString::fromLatin1(name), QByteArray("OggS\0\2", 6) + "sound");
        // An Ogg extension over text content: the table expects a plain file, so an audio
        // extension alone is not enough.
        writeFile(QStringLiteral("notes.ogg"), "a text, not a sound");
        // A named pipe under an image name. Opening a FIFO for reading blocks until a writer
        // appears, so the table case passes only if the classifier never opens it. If mkfifo
        // fails, the fixture stops.
        ASSERT_EQ(::mkfifo(path(QStringLiteral("pipe.png")).toLocal8Bit().constData(), 0600), 0);
        // Files whose names promise more than they hold.
        writeFile(QStringLiteral("notes.png"), "a text, not a picture");
        writeFile(QStringLiteral("broken.png"), "\x89PNG\r\n\x1a\n and then nothing of a PNG");
        // The content opens with the two letters that begin a bitmap header and then goes on as
        // ordinary text.
        writeFile(QStringLiteral("letter.bmp"), "BMW service on Monday");
        writeFile(QStringLiteral("notes.mp4"), "a text, not a video");
        // A valid ISO media box whose brand names a still-image format, under a video extension.
        writeFile(QStringLiteral("still.mp4"), isoMedia("heic"));
        writeFile(QStringLiteral("notes.mp3"), "a text, not a sound");
        for (const char *name : {"sparse.png", "sparse.mp4"}) {
            // A PNG or video signature, then a hole: what truncate leaves.
            QFile file(path(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // sparse.png receives JPEG bytes rather than PNG bytes; sparse.mp4 receives a box with
            // the "isom" brand.
            file.write(QByteArray(name).endsWith(".png") ? jpeg() : isoMedia("isom"));
            // Extends each file with zero bytes to 150 << 20 bytes (150 MiB). The table expects
            // both to be plain files, so a file this size must be rejected without being read.
            ASSERT_TRUE(file.resize(150 << 20));
        }
    }
    // Absolute path of a fixture file; the file need not exist.
    QString path(const QString &name) const { return dir.path() + u'/' + name; }
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(path(name)); }
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

// Runs every case against a fresh fake pasteboard and checks the privacy markers and the
// classification separately.
TEST_F(ClassifierTest, DecidesEachCopyAsTheTableSays)
{
    struct Case
    {
        // Shown by SCOPED_TRACE, so a failure names its case.
        const char *name;
        std::vector<Item> items;
        // File URLs offered beside the items; a nonexistent path such as gone.png is allowed.
        QList<QUrl> files;
        // What PrivacyPolicy::isConcealed should report. It is checked for every case, including
        // cases where classify still returns content.
        bool concealed;
        // nullopt means classify should produce nothing for this copy.
        std::optional<ClassifiedContent> result;
    };
    // These are not real image bytes: the pasteboard-type cases expect image data handed over as
    // given, with no decoding.
    const QByteArray png("png bytes"), tiff("tiff bytes");
    // Order within each items list matters: PNG wins over TIFF whatever their order, text wins
    // over an office document's picture, and text does not override a picture offered first. Links
    // keep the copied text in `text` but hold a trimmed `url`. A URL-type item counts only for
    // schemes the classifier accepts; javascript and data items fall back to the text beside them
    // or to nothing. Blank-only text yields nothing. Two files whose names also appear as text
    // yield nothing, while a single folder is a file.
    const Case cases[] = {
        {"nothing at all", {}, {}, false, std::nullopt},
        {"two files beside their names as text",
         {text(QStringLiteral("a\nb"))},
         {url(QStringLiteral("notes.txt")), url(QStringLiteral("song.flac"))},
         false,
         std::nullopt},
        {"a folder is a file",
         {},
         {QUrl::fromLocalFile(dir.path())},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {QUrl::fromLocalFile(dir.path())}})},
        {"image file, extension in any case",
         {},
         {url(QStringLiteral("photo.JPG"))},
         false,
         expected({.kind = ClipboardItemKind::image,
                   .imageData = jpeg(),
                   .imageSourceFileName = QStringLiteral("photo.JPG")})},
        {"unreadable image file is a file",
         {},
         {url(QStringLiteral("gone.png"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("gone.png"))}})},
        {"a FIFO with an image name is never opened",
         {},
         {url(QStringLiteral("pipe.png"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("pipe.png"))}})},
        {"a text named like a picture is a file",
         {},
         {url(QStringLiteral("notes.png"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("notes.png"))}})},
        {"a PNG signature without a picture behind it is a file",
         {},
         {url(QStringLiteral("broken.png"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("broken.png"))}})},
        {"a text that starts like a bitmap is a file",
         {},
         {url(QStringLiteral("letter.bmp"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("letter.bmp"))}})},
        {"a sparse file named like a picture is a file, never read",
         {},
         {url(QStringLiteral("sparse.png"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("sparse.png"))}})},
        {"a text named like a video is a file",
         {},
         {url(QStringLiteral("notes.mp4"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("notes.mp4"))}})},
        {"a HEIF picture named like a video is no video",
         {},
         {url(QStringLiteral("still.mp4"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("still.mp4"))}})},
        {"a sparse file named like a video is a file",
         {},
         {url(QStringLiteral("sparse.mp4"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("sparse.mp4"))}})},
        {"a text named like a sound is a file",
         {},
         {url(QStringLiteral("notes.mp3"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("notes.mp3"))}})},
        {"video file",
         {},
         {url(QStringLiteral("clip.MOV"))},
         false,
         expected(
             {.kind = ClipboardItemKind::video, .fileURLs = {url(QStringLiteral("clip.MOV"))}})},
        {"audio file",
         {},
         {url(QStringLiteral("song.flac"))},
         false,
         expected(
             {.kind = ClipboardItemKind::audio, .fileURLs = {url(QStringLiteral("song.flac"))}})},
        {"Ogg sounds, as Linux keeps them",
         {},
         {url(QStringLiteral("talk.ogg"))},
         false,
         expected(
             {.kind = ClipboardItemKind::audio, .fileURLs = {url(QStringLiteral("talk.ogg"))}})},
        {"an Opus sound, extension in any case",
         {},
         {url(QStringLiteral("voice.OPUS"))},
         false,
         expected(
             {.kind = ClipboardItemKind::audio, .fileURLs = {url(QStringLiteral("voice.OPUS"))}})},
        {"an Ogg audio file",
         {},
         {url(QStringLiteral("theme.oga"))},
         false,
         expected(
             {.kind = ClipboardItemKind::audio, .fileURLs = {url(QStringLiteral("theme.oga"))}})},
        {"a text named like an Ogg sound is a file",
         {},
         {url(QStringLiteral("notes.ogg"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("notes.ogg"))}})},
        {"other file",
         {},
         {url(QStringLiteral("notes.txt"))},
         false,
         expected(
             {.kind = ClipboardItemKind::file, .fileURLs = {url(QStringLiteral("notes.txt"))}})},
        {"PNG is preferred to TIFF",
         {{PasteboardType::tiff, tiff}, {PasteboardType::png, png}},
         {},
         false,
         expected({.kind = ClipboardItemKind::image, .imageData = png})},
        {"an office suite's cells: their text, not the picture of them",
         {text(QStringLiteral("A1 cell")),
          {PasteboardType::officeDocument, "<descriptor/>"},
          {PasteboardType::png, png}},
         {},
         false,
         expected({.kind = ClipboardItemKind::text, .text = QStringLiteral("A1 cell")})},
        {"an office document's own picture, offered without text",
         {{PasteboardType::officeDocument, "<descriptor/>"}, {PasteboardType::png, png}},
         {},
         false,
         expected({.kind = ClipboardItemKind::image, .imageData = png})},
        {"a picture beside a text elsewhere stays a picture",
         {{PasteboardType::png, png}, text(QStringLiteral("photo of a hill"))},
         {},
         false,
         expected({.kind = ClipboardItemKind::image, .imageData = png})},
        {"TIFF alone",
         {{PasteboardType::tiff, tiff}},
         {},
         false,
         expected({.kind = ClipboardItemKind::image, .imageData = tiff})},
        {"JPEG bytes are never read: the text wins",
         {{PasteboardType::jpeg, "jpeg"}, text(QStringLiteral("hello"))},
         {},
         false,
         expected({.kind = ClipboardItemKind::text, .text = QStringLiteral("hello")})},
        {"URL type is taken as it is: a mail address",
         {{PasteboardType::url, "mailto:a@example.com"}},
         {},
         false,
         expected({.kind = ClipboardItemKind::link,
                   .text = QStringLiteral("mailto:a@example.com"),
                   .url = QStringLiteral("mailto:a@example.com")})},
        {"URL type is taken as it is: an FTP address, untrimmed",
         {{PasteboardType::url, "ftp://example.com/a "}},
         {},
         false,
         expected({.kind = ClipboardItemKind::link,
                   .text = QStringLiteral("ftp://example.com/a "),
                   .url = QStringLiteral("ftp://example.com/a ")})},
        {"URL type with a script is no link: the text beside it decides",
         {{PasteboardType::url, "javascript:alert(1)"},
          text(QStringLiteral("javascript:alert(1)"))},
         {},
         false,
         expected(
             {.kind = ClipboardItemKind::text, .text = QStringLiteral("javascript:alert(1)")})},
        {"URL type with data alone is nothing",
         {{PasteboardType::url, "data:text/html,<b>x</b>"}},
         {},
         false,
         std::nullopt},
        {"link text keeps its blanks, the URL does not",
         {text(QStringLiteral("  https://example.com/x  "))},
         {},
         false,
         expected({.kind = ClipboardItemKind::link,
                   .text = QStringLiteral("  https://example.com/x  "),
                   .url = QStringLiteral("https://example.com/x")})},
        {"upper-case scheme is a link too, kept as copied",
         {text(QStringLiteral("HTTPS://Example.COM/x"))},
         {},
         false,
         expected({.kind = ClipboardItemKind::link,
                   .text = QStringLiteral("HTTPS://Example.COM/x"),
                   .url = QStringLiteral("HTTPS://Example.COM/x")})},
        {"a non-ASCII host and path stay as copied",
         {text(QStringLiteral(" https://bücher.example/straße?q=ä "))},
         {},
         false,
         expected({.kind = ClipboardItemKind::link,
                   .text = QStringLiteral(" https://bücher.example/straße?q=ä "),
                   .url = QStringLiteral("https://bücher.example/straße?q=ä")})},
        {"an inner space is no link",
         {text(QStringLiteral("https://exa mple.com"))},
         {},
         false,
         expected(
             {.kind = ClipboardItemKind::text, .text = QStringLiteral("https://exa mple.com")})},
        {"a host without a scheme is no link",
         {text(QStringLiteral("example.com"))},
         {},
         false,
         expected({.kind = ClipboardItemKind::text, .text = QStringLiteral("example.com")})},
        {"colour",
         {text(QStringLiteral("#FF8800"))},
         {},
         false,
         expected({.kind = ClipboardItemKind::color, .text = QStringLiteral("#FF8800")})},
        {"e-mail address",
         {text(QStringLiteral("someone@example.com"))},
         {},
         false,
         expected(
             {.kind = ClipboardItemKind::email, .text = QStringLiteral("someone@example.com")})},
        {"code",
         {text(QStringLiteral("const f = (x) => x * 2;"))},
         {},
         false,
         expected(
             {.kind = ClipboardItemKind::code, .text = QStringLiteral("const f = (x) => x * 2;")})},
        {"blanks and line feeds only", {text(QStringLiteral(" \n  \n"))}, {}, false, std::nullopt},
        {"concealed password",
         {text(QStringLiteral("hunter2")), {PasteboardType::concealed, "secret"}},
         {},
         true,
         expected({.kind = ClipboardItemKind::text, .text = QStringLiteral("hunter2")})},
        {"auto-generated copy",
         {text(QStringLiteral("x")), {PasteboardType::autoGenerated, ""}},
         {},
         true,
         expected({.kind = ClipboardItemKind::text, .text = QStringLiteral("x")})},
    };

    // Both objects are const and shared by all cases, so their results must depend only on the
    // pasteboard and the app passed in.
    const ClipboardContentClassifier classifier;
    const PrivacyPolicy privacy;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new pasteboard per case, so no markers or files from an earlier case leak in.
        FakePasteboard pasteboard;
        pasteboard.copy(c.items, c.files);
        // Checked before classify; a concealed copy is still classified, as the last two cases
        // show.
        EXPECT_EQ(privacy.isConcealed(pasteboard), c.concealed);
        const std::optional<ClassifiedContent> result = classifier.classify(pasteboard, editor);
        // ASSERT rather than EXPECT, so the dereference below never touches an empty optional.
        ASSERT_EQ(result.has_value(), c.result.has_value());
        if (result) {
            // On failure, prints the kind as its raw value together with the text and URL, with
            // empty strings standing in for absent fields.
            EXPECT_EQ(*result, *c.result)
                << "kind " << rawValue(result->kind).toStdString() << " text "
                << result->text.value_or(QString()).toStdString() << " url "
                << result->url.value_or(QString()).toStdString();
        }
    }
}

// A long text held in UTF-8 keeps those bytes, and only its beginning is decoded and judged;
// one that could be a link, colour or address, or whose beginning is mostly blank, is read
// whole as any other text.
TEST(LongTextClassifierTest, KeepsTheBytesOfLongTextsAndJudgesTheirBeginning)
{
    // The byte count beyond which a UTF-8 text counts as long. The "just short enough" case is
    // exactly this many bytes and is not kept whole, so "long" means strictly more.
    const qsizetype limit = ClipboardContentClassifier::longTextBytes;
    // A line with two-byte characters, repeated 50000 times: long enough for the test to expect it
    // kept whole, and a cut at the limit can fall inside a character.
    const QByteArray prose =
        QByteArray("Żółw idzie przez łąkę, a potem odpoczywa.\n").repeated(50000);
    const QByteArray code =
        QByteArray("int twice(int x)\n{\n    return 2 * x;\n}\n").repeated(50000);
    // Twice the limit in spaces, so in the padded cases the non-blank content lies within or
    // beyond the first `limit` bytes in different ways.
    const QByteArray blanks(2 * limit, ' ');
    struct Case
    {
        const char *name;
        QByteArray bytes;
        ClipboardItemKind kind;
        // Whether the result carries the whole text's bytes in wholeTextUtf8 besides the decoded
        // beginning.
        bool keptInUtf8;
    };
    // The last five cases are over the limit or right at it, yet are expected to be decoded whole:
    // a link with no blanks, a colour followed by blanks, two words separated by blanks, and prose
    // ending in a byte that is not valid UTF-8.
    const Case cases[] = {
        {"prose", prose, ClipboardItemKind::text, true},
        {"prose after blank lines", " \n\t\n" + prose, ClipboardItemKind::text, true},
        {"code", code, ClipboardItemKind::code, true},
        {"a text just short enough", prose.left(limit), ClipboardItemKind::text, false},
        {"a link without blanks", "https://example.com/?q=" + QByteArray(2 * limit, 'q'),
         ClipboardItemKind::link, false},
        {"a colour padded with blanks", "rgb(1, 2, 3)" + blanks, ClipboardItemKind::color, false},
        {"words far apart", "one" + blanks + "two", ClipboardItemKind::text, false},
        {"prose with a broken character", prose + "\xff", ClipboardItemKind::text, false},
    };
    const ClipboardContentClassifier classifier;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakePasteboard pasteboard;
        pasteboard.copy({{PasteboardType::string, c.bytes}});
        const std::optional<ClassifiedContent> result = classifier.classify(pasteboard, editor);
        // Every case must produce text; ASSERT keeps the dereferences below safe.
        ASSERT_TRUE(result && result->text);
        EXPECT_EQ(result->kind, c.kind);
        EXPECT_EQ(result->wholeTextUtf8.has_value(), c.keptInUtf8);
        if (!c.keptInUtf8) {
            // When the bytes are not kept, the text is the whole input, decoded as
            // QString::fromUtf8 decodes it, invalid bytes included.
            EXPECT_TRUE(*result->text == QString::fromUtf8(c.bytes));
            continue;
        }
        // QByteArray shares its buffer on copy, so equal data pointers show that the result refers
        // to the input's bytes rather than a duplicate.
        EXPECT_EQ(static_cast<const void *>(result->wholeTextUtf8->constData()),
                  static_cast<const void *>(c.bytes.constData()))
            << "the bytes were copied";
        // Whole characters, from the first, up to the limit past the leading blanks.
        const QByteArray beginning = result->text->toUtf8();
        // The decoded beginning re-encodes to a prefix of the input, leading blanks included, so
        // nothing was trimmed or replaced.
        EXPECT_TRUE(c.bytes.startsWith(beginning));
        // A UTF-8 character takes at most 4 bytes, so a cut at whole characters near the limit
        // lands within 4 bytes on either side of it.
        EXPECT_GT(beginning.size(), limit - 4);
        EXPECT_LE(beginning.size(), limit + 4);
        // The very part the code test reads of the whole text, wherever it is asked.
        const QString whole = QString::fromUtf8(c.bytes);
        // The classifier judges exactly the span that codeTestSpan takes from the whole text, so
        // asking looksLikeCode of the whole text gives the same answer, as the next check shows.
        EXPECT_TRUE(ClipboardFormatting::codeTestSpan(whole) == *result->text);
        EXPECT_EQ(ClipboardFormatting::looksLikeCode(whole), c.kind == ClipboardItemKind::code);
    }
}

// Matching is exact and case-sensitive. An unknown application, given as nullopt, is never
// excluded, even when the set holds an empty string.
TEST(PrivacyPolicyTest, ExclusionIsExactAndNeedsAKnownApplication)
{
    const PrivacyPolicy privacy;
    const QSet<QString> excluded{QStringLiteral("org.keepassxc.KeePassXC")};
    EXPECT_TRUE(privacy.isExcluded(QStringLiteral("org.keepassxc.KeePassXC"), excluded));
    EXPECT_FALSE(privacy.isExcluded(QStringLiteral("org.keepassxc.keepassxc"), excluded));
    EXPECT_FALSE(privacy.isExcluded(std::nullopt, excluded));
    EXPECT_FALSE(privacy.isExcluded(std::nullopt, {QString()}));
}

} // namespace
} // namespace tolvi
