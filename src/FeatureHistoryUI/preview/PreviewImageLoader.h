#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tolvi {

class VideoFrameExtractor;

// A picture decoded for the preview: the image at (at most) the size it is shown, and the
// pixel size of the file it came from.
struct PreviewPicture
{
    QImage image;
    QSize sourceSize;
};

// Which of a view's requests is the newest. A view raises it with each request; a request
// whose number is no longer current when its turn comes is dropped before any decoding.
class PreviewTicket
{
public:
    quint64 next() { return m_value->fetch_add(1) + 1; }
    bool isCurrent(quint64 value) const { return m_value->load() == value; }
    std::shared_ptr<std::atomic<quint64>> shared() const { return m_value; }

private:
    std::shared_ptr<std::atomic<quint64>> m_value = std::make_shared<std::atomic<quint64>>(0);
};

// Decodes the preview's images and file thumbnails on the preview threads and keeps them in
// a cache with a byte budget. Pictures are decoded at the size they are shown (the file's
// own size is read from its header), so a 4K screenshot costs a few hundred kilobytes to
// keep. Only regular files are opened: a FIFO or device never blocks a thread. Failures are
// not cached, so a file that comes back is read on the next request.
//
// Every call is made, and every answer delivered, on the GUI thread.
class PreviewImageLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 defaultBudgetBytes = 192LL * 1024 * 1024;
    // What is kept while no panel is shown: a few pictures, the most recently used.
    static constexpr qint64 hiddenBudgetBytes = 4LL * 1024 * 1024;
    // The freedesktop thumbnail sizes, largest first.
    static inline const char *const thumbnailFolders[] = {"xx-large", "x-large", "large", "normal"};

    explicit PreviewImageLoader(qint64 budgetBytes = defaultBudgetBytes, QObject *parent = nullptr);
    ~PreviewImageLoader() override;

    static PreviewImageLoader &shared();

    // The cached picture of an image file decoded for `target` (device pixels), if any.
    std::optional<PreviewPicture> cachedImage(const QString &path, const QSize &target) const;
    // Decodes the image file to fit `target`; `done` gets the picture, or none when the file
    // is missing, not regular or not an image. Dropped unless `ticket` is still at `value`.
    void loadImage(const QString &path, const QSize &target, const PreviewTicket &ticket,
                   quint64 value, QObject *context,
                   std::function<void(std::optional<PreviewPicture>)> done);

    // The cached thumbnail of a file, if any.
    std::optional<PreviewPicture> cachedThumbnail(const QString &path) const;
    // A thumbnail of any file: the desktop's thumbnail cache entry for it when that is current
    // (same URI and modification time), else one made from the file when it is an image (or a
    // video, given a frame extractor); none for other files, missing paths and anything that
    // is not a regular file.
    void loadThumbnail(const QString &path, const QSize &target, const PreviewTicket &ticket,
                       quint64 value, QObject *context,
                       std::function<void(std::optional<PreviewPicture>)> done);

    // Where the desktop keeps thumbnails: $XDG_CACHE_HOME/thumbnails.
    static QString thumbnailCacheFolder();
    // The desktop thumbnail cache's name for a file: the MD5 of its URI, in hex, with ".png".
    static QString thumbnailFileName(const QString &path);

    void setVideoFrameExtractor(const VideoFrameExtractor *extractor) { m_frames = extractor; }
    qint64 cachedBytes() const;
    void clear();
    // Drops the least recently used pictures until at most `bytes` are cached; the budget
    // stays as it was.
    void keepAtMost(qint64 bytes);

private:
    void store(const QString &key, const PreviewPicture &picture);

    QCache<QString, PreviewPicture> m_cache; // cost in KiB
    const VideoFrameExtractor *m_frames = nullptr;
};

// Decodes an image file to fit `target`, never larger than the file itself. Exposed for the
// tests and the benchmarks.
std::optional<PreviewPicture> decodePreviewImage(const QString &path, const QSize &target);

// The Latin-1 (tEXt) and uncompressed UTF-8 (iTXt) text chunks of a PNG file, by keyword.
QHash<QString, QString> pngTextChunks(const QByteArray &png);

} // namespace tolvi
