/*
 * Decodes still previews of images, video frames and desktop thumbnails on preview worker threads
 * and caches them in a QCache whose cost is counted in KiB. `loadImage` and `loadThumbnail` answer
 * from the cache at once when they can. Otherwise they queue a job that first checks the request's
 * ticket, so a job that a newer request has overtaken does no work. Results are stored on the
 * loader's side, and the caller's `done` runs only while its context object still lives.
 * `pngTextChunks` reads the text keys that tie a cached desktop thumbnail to its file's URI and
 * modification time.
 */
#include "FeatureHistoryUI/preview/PreviewImageLoader.h"

#include "FeatureHistoryUI/preview/PreviewWorkers.h"
#include "platform/VideoFrameExtractor.h"
#include "platform/linux/files/RegularFile.h"
#include "platform/linux/media/FfmpegVideoFrameExtractor.h"
#include "platform/linux/media/QtImageCodec.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

namespace tolvi {

namespace {

// The cost is the image's size in KiB, at least 1, so even tiny pictures count against the cache.
// For example, an 800 × 600 ARGB32 image of 1,920,000 bytes costs 1875.
int costOf(const PreviewPicture &picture)
{
    return std::max(1, int(picture.image.sizeInBytes() / 1024));
}

// Full images are keyed by path and target size, so the same file shown at two sizes is cached
// twice. Thumbnails are keyed by path alone.
QString imageKey(const QString &path, const QSize &target)
{
    return QStringLiteral("image:%1@%2x%3").arg(path).arg(target.width()).arg(target.height());
}

QString thumbnailKey(const QString &path)
{
    return QStringLiteral("thumb:") + path;
}

// Only ever shrinks. An invalid or empty target, or a source that already fits, is returned
// unchanged. For example, 4000 × 3000 into 800 × 800 gives 800 × 600, and 10000 × 1 into 800 × 800
// would round to 800 × 0, which `expandedTo` raises to 800 × 1.
QSize fitted(const QSize &source, const QSize &target)
{
    if (!target.isValid() || target.isEmpty())
        return source;
    if (source.width() <= target.width() && source.height() <= target.height())
        return source;
    return source.scaled(target, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The image on a device, decoded to fit `target`. A PNG is read row by row into the size
// shown, so the preview of a screenshot of any size shows its pixels without ever holding
// them all; a JPEG is read at a reduced scale; other formats are read whole within the
// budget.
std::optional<PreviewPicture> decodeDevice(QIODevice &device, const QSize &target)
{
    // The codec asks for the output size once it knows the source size. The allocation limit is
    // converted from MiB to bytes.
    std::optional<ScaledImage> scaled = QtImageCodec::decodeScaled(
        device, [&](const QSize &source) { return fitted(source, target); },
        qint64(QtImageCodec::allocationLimitMiB) * 1024 * 1024);
    if (!scaled)
        return std::nullopt;
    return PreviewPicture{std::move(scaled->image), scaled->sourceSize};
}

std::optional<PreviewPicture> decodeRegularFile(const QString &path, const QSize &target)
{
    const RegularFile::Descriptor descriptor = RegularFile::open(path);
    if (!descriptor.isValid())
        return std::nullopt;
    QFile file;
    // QFile reads through the already opened descriptor and does not close it.
    if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    return decodeDevice(file, target);
}

// Desktop thumbnails are small PNG files; anything larger is not one.
constexpr qint64 maxThumbnailFileBytes = 16 * 1024 * 1024;

// Looks in each size folder of the desktop thumbnail cache in the order of `thumbnailFolders`. It
// returns the first candidate that is a regular file of at most 16 MiB, whose embedded URI and
// modification time in whole seconds match the file's, and that decodes.
std::optional<PreviewPicture> cachedDesktopThumbnail(const QString &path, const QSize &target)
{
    const QFileInfo info(path);
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded());
    const QString mtime = QString::number(info.lastModified().toSecsSinceEpoch());
    const QString folder = PreviewImageLoader::thumbnailCacheFolder();
    const QString name = PreviewImageLoader::thumbnailFileName(path);
    for (const char *size : PreviewImageLoader::thumbnailFolders) {
        const QString candidate = folder + u'/' + QLatin1String(size) + u'/' + name;
        if (!RegularFile::isRegularFile(candidate) ||
            QFileInfo(candidate).size() > maxThumbnailFileBytes)
            continue;
        std::optional<QByteArray> bytes = RegularFile::readAll(candidate);
        if (!bytes)
            continue;
        // A thumbnail of an older version of the file, or of another file under the same
        // name, is not this file's.
        const QHash<QString, QString> keys = pngTextChunks(*bytes);
        if (keys.value(QStringLiteral("Thumb::URI")) != uri ||
            keys.value(QStringLiteral("Thumb::MTime")) != mtime)
            continue;
        QBuffer buffer(&*bytes);
        buffer.open(QIODevice::ReadOnly);
        if (std::optional<PreviewPicture> picture = decodeDevice(buffer, target))
            return picture;
    }
    return std::nullopt;
}

} // namespace

QHash<QString, QString> pngTextChunks(const QByteArray &png)
{
    // Qt's PNG reader folds keys with colons ("Thumb::URI") into one description, so the
    // text chunks before the image data are read here.
    QHash<QString, QString> keys;
    // Anything without the eight-byte PNG signature yields no keys.
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    if (!png.startsWith(QByteArrayView(signature, 8)))
        return keys;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC. The loop
    // stops at the first image data or end chunk, or at a chunk that would run past the buffer.
    qsizetype at = 8;
    while (at + 8 <= png.size()) {
        const auto *p = reinterpret_cast<const uchar *>(png.constData() + at);
        const quint32 length =
            (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
        const QByteArrayView type(png.constData() + at + 4, 4);
        const qsizetype dataStart = at + 8;
        // The length is compared with the buffer size first, so adding it to `dataStart` cannot
        // overflow before the bounds check.
        if (length > quint32(png.size()) || dataStart + qsizetype(length) + 4 > png.size() ||
            type == "IDAT" || type == "IEND")
            break;
        const QByteArrayView data(png.constData() + dataStart, length);
        if (type == "tEXt") {
            const qsizetype nul = data.indexOf('\0');
            // A tEXt chunk is a keyword, a NUL and the Latin-1 text. An empty keyword (`nul` of 0)
            // or no NUL at all is skipped.
            if (nul > 0)
                keys.insert(QString::fromLatin1(data.first(nul)),
                            QString::fromLatin1(data.sliced(nul + 1)));
        } else if (type == "iTXt") {
            // keyword \0 compressed method language \0 translated keyword \0 text
            const qsizetype nul = data.indexOf('\0');
            // Only an uncompressed iTXt is read: the byte after the keyword's NUL is the
            // compression flag and must be 0. The requirement `nul + 3 <= size` makes sure the
            // flag and method bytes exist.
            if (nul > 0 && nul + 3 <= data.size() && data[nul + 1] == 0) {
                const QByteArrayView rest = data.sliced(nul + 3);
                const qsizetype language = rest.indexOf('\0');
                const qsizetype translated =
                    language < 0 ? -1 : rest.sliced(language + 1).indexOf('\0');
                if (translated >= 0)
                    keys.insert(QString::fromLatin1(data.first(nul)),
                                QString::fromUtf8(rest.sliced(language + 1 + translated + 1)));
            }
        }
        at = dataStart + qsizetype(length) + 4;
    }
    return keys;
}

std::optional<PreviewPicture> decodePreviewImage(const QString &path, const QSize &target)
{
    return decodeRegularFile(path, target);
}

PreviewImageLoader::PreviewImageLoader(qint64 budgetBytes, QObject *parent) : QObject(parent)
{
    // The byte budget becomes a KiB cost limit, with at least one.
    m_cache.setMaxCost(int(std::max<qint64>(1, budgetBytes / 1024)));
}

PreviewImageLoader::~PreviewImageLoader() = default;

PreviewImageLoader &PreviewImageLoader::shared()
{
    // Made once and kept: the preview threads may still use them while the program ends.
    static const FfmpegVideoFrameExtractor *frames = new FfmpegVideoFrameExtractor;
    // The loader is given the frame extractor once, on first use, before anyone can ask it for a
    // thumbnail.
    static PreviewImageLoader *loader = [] {
        auto *made = new PreviewImageLoader;
        made->setVideoFrameExtractor(frames);
        return made;
    }();
    return *loader;
}

std::optional<PreviewPicture> PreviewImageLoader::cachedImage(const QString &path,
                                                              const QSize &target) const
{
    if (const PreviewPicture *picture = m_cache.object(imageKey(path, target)))
        return *picture;
    return std::nullopt;
}

std::optional<PreviewPicture> PreviewImageLoader::cachedThumbnail(const QString &path) const
{
    if (const PreviewPicture *picture = m_cache.object(thumbnailKey(path)))
        return *picture;
    return std::nullopt;
}

void PreviewImageLoader::store(const QString &key, const PreviewPicture &picture)
{
    m_cache.insert(key, new PreviewPicture(picture), costOf(picture));
}

qint64 PreviewImageLoader::cachedBytes() const
{
    return qint64(m_cache.totalCost()) * 1024;
}

void PreviewImageLoader::clear()
{
    m_cache.clear();
}

void PreviewImageLoader::keepAtMost(qint64 bytes)
{
    // Lowering the maximum cost makes QCache evict its least recently used entries down to the new
    // limit, and the old budget is then restored for later inserts. A limit below 1 KiB empties
    // the cache.
    const qsizetype budget = m_cache.maxCost();
    m_cache.setMaxCost(std::min<qsizetype>(budget, bytes / 1024));
    m_cache.setMaxCost(budget);
}

void PreviewImageLoader::loadImage(const QString &path, const QSize &target,
                                   const PreviewTicket &ticket, quint64 value, QObject *context,
                                   std::function<void(std::optional<PreviewPicture>)> done)
{
    if (std::optional<PreviewPicture> hit = cachedImage(path, target)) {
        done(std::move(hit));
        return;
    }
    const auto latest = ticket.shared();
    runPreviewJob(
        this,
        [path, target, latest, value]() -> std::optional<std::optional<PreviewPicture>> {
            // The outer optional is empty when the job was dropped; the inner one is empty when
            // decoding failed.
            if (latest->load() != value)
                return std::nullopt; // dropped: a newer request came first
            return decodePreviewImage(path, target);
        },
        [path, target, context = QPointer<QObject>(context), done = std::move(done)](
            PreviewImageLoader &loader, std::optional<std::optional<PreviewPicture>> result) {
            // A dropped job neither caches anything nor calls `done`.
            if (!result)
                return;
            // A decoded picture is cached even when the context is gone, so a later request can
            // still use it.
            if (*result)
                loader.store(imageKey(path, target), **result);
            if (context)
                done(std::move(*result));
        });
}

void PreviewImageLoader::loadThumbnail(const QString &path, const QSize &target,
                                       const PreviewTicket &ticket, quint64 value, QObject *context,
                                       std::function<void(std::optional<PreviewPicture>)> done)
{
    if (std::optional<PreviewPicture> hit = cachedThumbnail(path)) {
        // One decoded for a smaller view (asked for before the view was laid out) is not
        // shown blown up in a larger one: it is decoded again for this size.
        const QSize wanted =
            fitted(hit->sourceSize.isValid() ? hit->sourceSize : hit->image.size(), target);
        // The cached picture is kept if either its width or its height reaches 90 % of what this
        // target needs. For example, a 400 × 300 hit against a wanted 800 × 600 falls short (400 <
        // 720, 300 < 540) and is decoded again.
        if (hit->image.width() >= wanted.width() * 0.9 ||
            hit->image.height() >= wanted.height() * 0.9) {
            done(std::move(hit));
            return;
        }
    }
    // A path that is not a regular file gets no thumbnail, and no thread is spent on it.
    if (!RegularFile::isRegularFile(path)) {
        done(std::nullopt);
        return;
    }
    const auto latest = ticket.shared();
    const VideoFrameExtractor *frames = m_frames;
    runPreviewJob(
        this,
        [path, target, latest, value, frames]() -> std::optional<std::optional<PreviewPicture>> {
            if (latest->load() != value)
                return std::nullopt;
            // Tried in order: a matching desktop thumbnail, the file decoded as an image, then,
            // for a type guessed from the extension alone, a video frame.
            if (std::optional<PreviewPicture> cached = cachedDesktopThumbnail(path, target))
                return cached;
            if (std::optional<PreviewPicture> image = decodePreviewImage(path, target))
                return image;
            const QMimeType type =
                QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
            if (frames && type.name().startsWith(QLatin1String("video/"))) {
                if (std::optional<QImage> frame = frames->frameAt(path, 1.0, true)) {
                    const QSize source = frame->size();
                    // The frame is scaled down only if it is larger than the target, keeping its
                    // aspect ratio. Its original size is kept as the source size.
                    QImage scaled =
                        frame->size().width() > target.width() ||
                                frame->size().height() > target.height()
                            ? frame->scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            : *frame;
                    return std::optional<PreviewPicture>(PreviewPicture{std::move(scaled), source});
                }
            }
            // Nothing could be read: `done` receives no picture and nothing is cached.
            return std::optional<PreviewPicture>();
        },
        [path, context = QPointer<QObject>(context), done = std::move(done)](
            PreviewImageLoader &loader, std::optional<std::optional<PreviewPicture>> result) {
            if (!result)
                return;
            if (*result)
                loader.store(thumbnailKey(path), **result);
            if (context)
                done(std::move(*result));
        });
}

QString PreviewImageLoader::thumbnailCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/thumbnails");
}

QString PreviewImageLoader::thumbnailFileName(const QString &path)
{
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    // The thumbnail's file name is the hex MD5 digest of the absolute file's encoded URI, with
    // ".png" appended, so it matches the URI that `cachedDesktopThumbnail` checks.
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

} // namespace tolvi
