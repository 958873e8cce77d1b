#include "clipboard/ClipboardContentClassifier.h"

#include "clipboard/MediaContent.h"
#include "models/ClipboardFormatting.h"
#include "platform/Pasteboard.h"
#include "platform/linux/files/RegularFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <cstring>

namespace tolvi {

const QSet<QString> &ClipboardContentClassifier::imageFileExtensions()
{
    static const QSet<QString> set{
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("gif"),  QStringLiteral("bmp"),  QStringLiteral("tiff"),
        QStringLiteral("tif"),  QStringLiteral("heic"), QStringLiteral("heif"),
        QStringLiteral("webp"),
    };
    return set;
}

const QSet<QString> &ClipboardContentClassifier::videoFileExtensions()
{
    static const QSet<QString> set{
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
        QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("webm"),
    };
    return set;
}

const QSet<QString> &ClipboardContentClassifier::audioFileExtensions()
{
    static const QSet<QString> set{
        QStringLiteral("mp3"),
        QStringLiteral("wav"),
        QStringLiteral("aac"),
        QStringLiteral("m4a"),
        QStringLiteral("aiff"),
        QStringLiteral("aif"),
        QStringLiteral("flac"),
        QStringLiteral("caf"),
        // Linux's own free formats, as common there as the others.
        QStringLiteral("ogg"),
        QStringLiteral("oga"),
        QStringLiteral("opus"),
    };
    return set;
}

const QSet<QString> &ClipboardContentClassifier::imagePasteboardTypes()
{
    static const QSet<QString> set{PasteboardType::png, PasteboardType::tiff, PasteboardType::jpeg,
                                   PasteboardType::heic};
    return set;
}

const QSet<QString> &ClipboardContentClassifier::linkSchemes()
{
    static const QSet<QString> set{QStringLiteral("http"), QStringLiteral("https"),
                                   QStringLiteral("ftp"), QStringLiteral("file")};
    return set;
}

const QSet<QString> &ClipboardContentClassifier::urlTypeLinkSchemes()
{
    static const QSet<QString> set{QStringLiteral("http"), QStringLiteral("https"),
                                   QStringLiteral("ftp"), QStringLiteral("mailto")};
    return set;
}

namespace {

ClassifiedContent withSource(ClassifiedContent content, const FrontmostApp &app)
{
    content.sourceBundleID = app.bundleID;
    content.sourceAppName = app.name;
    return content;
}

// Whether `bytes`, which begin with an image signature, describe a picture: the reader for
// the format takes the header and finds a size in it, without decoding the pixels. A format
// no reader here knows (HEIF) is taken on its signature.
bool describesPicture(const QByteArray &bytes)
{
    QBuffer probe;
    probe.setData(bytes);
    probe.open(QIODevice::ReadOnly);
    if (QImageReader::imageFormat(&probe).isEmpty())
        return true;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    return size.isValid() && !size.isEmpty();
}

std::optional<ClassifiedContent> classifyFile(const QUrl &url)
{
    const QString path = url.toLocalFile();
    const QString extension = QFileInfo(path).suffix().toLower();
    // A name says nothing about what a file holds: media are kept as media only when their
    // first bytes are those of the format and the file has no holes. Only a regular file is
    // ever opened (a FIFO or a device that merely carries a media name would block the poll
    // or have side effects); anything else is kept as a file item, by its path.
    const auto file = ClassifiedContent{.kind = ClipboardItemKind::file, .fileURLs = {url}};
    if (ClipboardContentClassifier::imageFileExtensions().contains(extension)) {
        if (!MediaContent::holds(MediaContent::Kind::image, path))
            return file;
        // A file larger than any real picture would only exhaust memory.
        std::optional<QByteArray> bytes =
            RegularFile::readAll(path, ClipboardContentClassifier::maximumImageFileSize);
        if (!bytes || !describesPicture(*bytes))
            return file;
        ClassifiedContent content{.kind = ClipboardItemKind::image, .imageData = std::move(*bytes)};
        content.imageSourceFileName = url.fileName();
        return content;
    }
    if (ClipboardContentClassifier::videoFileExtensions().contains(extension))
        return MediaContent::holds(MediaContent::Kind::video, path)
                   ? ClassifiedContent{.kind = ClipboardItemKind::video, .fileURLs = {url}}
                   : file;
    if (ClipboardContentClassifier::audioFileExtensions().contains(extension))
        return MediaContent::holds(MediaContent::Kind::audio, path)
                   ? ClassifiedContent{.kind = ClipboardItemKind::audio, .fileURLs = {url}}
                   : file;
    return file;
}

// Blank to QChar::isSpace among ASCII: what trimming takes off.
constexpr bool isAsciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A long text as copied, and the beginning of it that the classifier looks at.
struct LongText
{
    QByteArray utf8;
    QString beginning;
};

// A text of more than longTextBytes whose kind can be judged on its beginning: its trimmed
// form reaches past the beginning (so it is no colour or e-mail address, which are short),
// the beginning's own trimmed form is half a megabyte at least (far more than a title
// needs), and it holds a space or line feed between two visible ASCII characters (so it
// is no link). Non-ASCII white space around it is left for trimming to find, in the
// beginning as in the whole.
std::optional<LongText> longText(const QByteArray &utf8)
{
    const qsizetype limit = ClipboardContentClassifier::longTextBytes;
    if (utf8.size() <= limit)
        return std::nullopt;
    const char *const bytes = utf8.constData();
    const qsizetype size = utf8.size();
    qsizetype start = 0;
    while (start < size && isAsciiBlank(bytes[start]))
        ++start;
    const auto visible = [](char c) { return c > ' ' && c < 0x7f; };
    qsizetype lastVisible = size - 1;
    while (lastVisible >= 0 && !visible(bytes[lastVisible]))
        --lastVisible;
    if (start >= size || lastVisible < start + limit)
        return std::nullopt;
    qsizetype firstVisible = start;
    while (!visible(bytes[firstVisible]))
        ++firstVisible;
    const char *const inner = bytes + firstVisible;
    const size_t innerSize = size_t(lastVisible - firstVisible);
    if (!std::memchr(inner, ' ', innerSize) && !std::memchr(inner, '\n', innerSize))
        return std::nullopt;
    // Cut before a character that would not fit; the bytes are valid UTF-8.
    qsizetype end = start + limit;
    while (end > start && (uchar(bytes[end]) & 0xc0) == 0x80)
        --end;
    qsizetype lastInBeginning = end - 1;
    while (lastInBeginning > start + limit / 2 && !visible(bytes[lastInBeginning]))
        --lastInBeginning;
    if (!visible(bytes[lastInBeginning]))
        return std::nullopt;
    return LongText{utf8, QString::fromUtf8(bytes, end)};
}

} // namespace

std::optional<QUrl> ClipboardContentClassifier::linkURL(const QString &text)
{
    // Looked at without a copy: a copied text can be hundreds of megabytes.
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u' ') || trimmed.contains(u'\n'))
        return std::nullopt;
    const QUrl url(trimmed.toString(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    if (!linkSchemes().contains(url.scheme().toLower()))
        return std::nullopt;
    return url;
}

std::optional<ClassifiedContent>
ClipboardContentClassifier::classify(const PasteboardReading &pasteboard,
                                     const FrontmostApp &frontmostApp) const
{
    // In the order readers fetch the types: the first step that finds content decides, and
    // so does a final step whose type is there without any.
    const QStringList types = pasteboard.types();
    for (const PasteboardReadStep &step : pasteboardReadOrder) {
        if (!readsStep(step, types))
            continue;
        Look look = lookAt(step.type, pasteboard);
        if (look.content)
            return withSource(std::move(*look.content), frontmostApp);
        if (look.isThere && step.isFinal)
            return std::nullopt;
    }
    return std::nullopt;
}

ClipboardContentClassifier::Look
ClipboardContentClassifier::lookAt(const QString &type, const PasteboardReading &pasteboard)
{
    // Files: once any is offered, this reading decides alone; several give none.
    if (type == PasteboardType::fileUrl) {
        const QList<QUrl> files = pasteboard.fileURLs();
        if (files.size() == 1)
            return {true, classifyFile(files.front())};
        return {!files.isEmpty(), std::nullopt};
    }

    // Image data: PNG, else TIFF. JPEG and HEIC bytes are never read here.
    if (type == PasteboardType::png || type == PasteboardType::tiff) {
        const QStringList types = pasteboard.types();
        const bool offersImage = std::any_of(types.begin(), types.end(), [](const QString &t) {
            return imagePasteboardTypes().contains(t);
        });
        std::optional<QByteArray> data = offersImage ? pasteboard.data(type) : std::nullopt;
        if (!data)
            return {};
        return {true,
                ClassifiedContent{.kind = ClipboardItemKind::image, .imageData = std::move(*data)}};
    }

    // The URL type, taken as it is (not trimmed), when its scheme is one of a web page or a
    // mail address. A list of URIs may name anything (javascript:, data:, a local program's
    // scheme), and a link is what the user opens from the history with one click.
    if (type == PasteboardType::url) {
        const std::optional<QString> urlString = pasteboard.string(PasteboardType::url);
        if (!urlString)
            return {};
        const QUrl url(*urlString, QUrl::TolerantMode);
        if (urlString->isEmpty() || !url.isValid() ||
            !urlTypeLinkSchemes().contains(url.scheme().toLower()))
            return {true, std::nullopt};
        return {true, ClassifiedContent{
                          .kind = ClipboardItemKind::link, .text = *urlString, .url = *urlString}};
    }

    if (type == PasteboardType::string) {
        std::optional<ClassifiedContent> text = classifyText(pasteboard);
        return {text.has_value(), std::move(text)};
    }
    return {};
}

std::optional<ClassifiedContent>
ClipboardContentClassifier::classifyText(const PasteboardReading &pasteboard)
{
    // Plain text, kept exactly as copied.
    const std::optional<QByteArray> utf8 = pasteboard.heldUtf8Text();
    if (utf8) {
        if (std::optional<LongText> text = longText(*utf8)) {
            const ClipboardItemKind kind = ClipboardFormatting::looksLikeCode(text->beginning)
                                               ? ClipboardItemKind::code
                                               : ClipboardItemKind::text;
            return ClassifiedContent{.kind = kind,
                                     .text = std::move(text->beginning),
                                     .wholeTextUtf8 = std::move(text->utf8)};
        }
    }
    const std::optional<QString> text = utf8 ? std::optional<QString>(QString::fromUtf8(*utf8))
                                             : pasteboard.string(PasteboardType::string);
    if (!text || QStringView(*text).trimmed().isEmpty())
        return std::nullopt;
    // A link is stored as it was copied, only trimmed: QUrl's normal form lower-cases the
    // scheme and host and turns a non-ASCII host into punycode, which would change the stored
    // link, its title and its hash, and merge links that differ in the host's case.
    if (linkURL(*text))
        return ClassifiedContent{
            .kind = ClipboardItemKind::link, .text = *text, .url = text->trimmed()};
    ClipboardItemKind kind = ClipboardItemKind::text;
    if (ClipboardFormatting::looksLikeColor(*text))
        kind = ClipboardItemKind::color;
    else if (ClipboardFormatting::looksLikeEmail(*text))
        kind = ClipboardItemKind::email;
    else if (ClipboardFormatting::looksLikeCode(*text))
        kind = ClipboardItemKind::code;
    return ClassifiedContent{.kind = kind, .text = *text};
}

} // namespace tolvi
