#include "clipboard/ClipboardContentClassifier.h"

#include "models/ClipboardFormatting.h"
#include "platform/Pasteboard.h"
#include "platform/linux/RegularFile.h"

#include <QFileInfo>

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
        QStringLiteral("mp3"),  QStringLiteral("wav"),  QStringLiteral("aac"),
        QStringLiteral("m4a"),  QStringLiteral("aiff"), QStringLiteral("aif"),
        QStringLiteral("flac"), QStringLiteral("caf"),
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

namespace {

ClassifiedContent withSource(ClassifiedContent content, const FrontmostApp &app)
{
    content.sourceBundleID = app.bundleID;
    content.sourceAppName = app.name;
    return content;
}

std::optional<ClassifiedContent> classifyFile(const QUrl &url)
{
    const QString path = url.toLocalFile();
    const QString extension = QFileInfo(path).suffix().toLower();
    if (ClipboardContentClassifier::imageFileExtensions().contains(extension)) {
        // Only a regular file is read: a FIFO or a device that merely carries an image
        // name would block the poll forever, so it counts as unreadable. So does a file
        // larger than any real picture, which would only exhaust memory.
        if (std::optional<QByteArray> bytes =
                RegularFile::readAll(path, ClipboardContentClassifier::maximumImageFileSize)) {
            ClassifiedContent content{.kind = ClipboardItemKind::image, .imageData = *bytes};
            content.imageSourceFileName = url.fileName();
            return content;
        }
    }
    ClipboardItemKind kind = ClipboardItemKind::file;
    if (ClipboardContentClassifier::videoFileExtensions().contains(extension))
        kind = ClipboardItemKind::video;
    else if (ClipboardContentClassifier::audioFileExtensions().contains(extension))
        kind = ClipboardItemKind::audio;
    return ClassifiedContent{.kind = kind, .fileURLs = {url}};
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
    // 1. Files: once any is offered, this reading decides alone.
    const QList<QUrl> files = pasteboard.fileURLs();
    if (!files.isEmpty()) {
        if (files.size() != 1)
            return std::nullopt;
        std::optional<ClassifiedContent> content = classifyFile(files.front());
        if (!content)
            return std::nullopt;
        return withSource(std::move(*content), frontmostApp);
    }

    // 2. Image data: PNG, else TIFF. JPEG and HEIC bytes are never read here.
    const QStringList types = pasteboard.types();
    const bool offersImage = std::any_of(types.begin(), types.end(), [](const QString &type) {
        return imagePasteboardTypes().contains(type);
    });
    if (offersImage) {
        std::optional<QByteArray> data = pasteboard.data(PasteboardType::png);
        if (!data)
            data = pasteboard.data(PasteboardType::tiff);
        if (data)
            return withSource(
                ClassifiedContent{.kind = ClipboardItemKind::image, .imageData = *data},
                frontmostApp);
    }

    // 3. The URL type, taken as it is: no trimming and no scheme test.
    if (std::optional<QString> urlString = pasteboard.string(PasteboardType::url)) {
        if (!urlString->isEmpty() && QUrl(*urlString, QUrl::TolerantMode).isValid())
            return withSource(ClassifiedContent{.kind = ClipboardItemKind::link,
                                                .text = *urlString,
                                                .url = *urlString},
                              frontmostApp);
    }

    // 4. Plain text, kept exactly as copied.
    const std::optional<QString> text = pasteboard.string(PasteboardType::string);
    if (!text || QStringView(*text).trimmed().isEmpty())
        return std::nullopt;
    // A link is stored as it was copied, only trimmed: QUrl's normal form lower-cases the
    // scheme and host and turns a non-ASCII host into punycode, which would change the stored
    // link, its title and its hash, and merge links that differ in the host's case.
    if (linkURL(*text))
        return withSource(ClassifiedContent{.kind = ClipboardItemKind::link,
                                            .text = *text,
                                            .url = text->trimmed()},
                          frontmostApp);
    ClipboardItemKind kind = ClipboardItemKind::text;
    if (ClipboardFormatting::looksLikeColor(*text))
        kind = ClipboardItemKind::color;
    else if (ClipboardFormatting::looksLikeEmail(*text))
        kind = ClipboardItemKind::email;
    else if (ClipboardFormatting::looksLikeCode(*text))
        kind = ClipboardItemKind::code;
    return withSource(ClassifiedContent{.kind = kind, .text = *text}, frontmostApp);
}

} // namespace tolvi
