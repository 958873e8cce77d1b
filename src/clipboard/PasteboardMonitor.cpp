#include "clipboard/PasteboardMonitor.h"

#include "clipboard/ContentHasher.h"
#include "clipboard/MediaPath.h"
#include "database/ClipboardRepository.h"
#include "database/HistoryFile.h"
#include "models/ClipboardFormatting.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "rowkit/DatabaseError.h"
#include "system/TolviLog.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace tolvi {

namespace {

// The hash and size of text content, over its UTF-8 form, made a piece at a time: a copied
// text can be hundreds of megabytes, and its whole UTF-8 form would be one more copy of it.
void setTextHash(ClipboardItem &item, const QString &text)
{
    constexpr qsizetype piece = qsizetype(1) << 20;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(piece, text.size() - at);
        // A surrogate pair is never split between two pieces.
        if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate())
            ++length;
        const QByteArray utf8 = QStringView(text).mid(at, length).toUtf8();
        hash.addData(utf8);
        size += utf8.size();
        at += length;
    }
    item.contentHash = QString::fromLatin1(hash.result().toHex());
    item.byteSize = size;
}

} // namespace

PasteboardMonitor::PasteboardMonitor(PasteboardReading &pasteboard, RecordingPolicy policy,
                                     std::shared_ptr<OwnWriteTracker> ownWriteTracker,
                                     ClipboardRepository &repository, HistoryMedia media,
                                     Clock &clock, Scheduler &scheduler,
                                     std::unique_ptr<CaptureThread> captureThread, QObject *parent)
    : QObject(parent)
    , m_pasteboard(pasteboard)
    , m_policy(std::move(policy))
    , m_ownWriteTracker(ownWriteTracker ? std::move(ownWriteTracker)
                                        : std::make_shared<OwnWriteTracker>())
    , m_repository(repository)
    , m_media(std::move(media))
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_lastChangeCount(pasteboard.changeCount())
    , m_captureThread(std::move(captureThread))
{
}

PasteboardMonitor::~PasteboardMonitor()
{
    if (m_running)
        m_pasteboard.setChangeHandler({});
}

void PasteboardMonitor::start(double interval)
{
    m_timer.reset();
    m_running = true;
    m_interval = interval;
    // Every call below runs on the GUI thread, a poll to its end before the next is looked
    // at: polls never overlap. A pasteboard that tells of each change needs no timer, so an
    // idle program is never woken; one that cannot is looked at every `interval`.
    m_pasteboard.setChangeHandler([this] { pollOnce(); });
    if (!m_pasteboard.announcesChanges()) {
        m_timer = m_scheduler.every(Scheduler::fromSeconds(interval), [this] { pollOnce(); });
        return;
    }
    // A change told of while stopped went unheard: looked at now, as a first tick would.
    m_catchUp = m_scheduler.after(std::chrono::milliseconds(0), [this] { pollOnce(); });
}

void PasteboardMonitor::holdPolling()
{
    m_running = false;
    m_pasteboard.setChangeHandler({});
    m_timer.reset();
    m_catchUp.reset();
}

void PasteboardMonitor::resumePolling()
{
    if (m_running || !m_interval)
        return;
    start(*m_interval);
    // The copies made while held are recorded now, not a turn of the event loop later.
    pollOnce();
}

std::optional<ClipboardItem> PasteboardMonitor::pollOnce()
{
    // Every change not yet seen, oldest first; a pasteboard that keeps none shows only its
    // newest. Bounded, in case a counter never settles.
    constexpr int maxChangesPerPoll = 1000;
    std::optional<ClipboardItem> stored;
    for (int change = 0; change < maxChangesPerPoll; ++change) {
        const qint64 changeCount = m_pasteboard.changeCount();
        if (changeCount == m_lastChangeCount)
            break;
        m_lastChangeCount = changeCount;
        if (std::optional<ClipboardItem> item = handleChange())
            stored = std::move(item);
    }
    return stored;
}

void PasteboardMonitor::finishCapturing(std::chrono::milliseconds timeout)
{
    pollOnce();
    if (m_captureThread)
        m_captureThread->finish(timeout);
}

// One change, seen once: from here on any failure ends its handling. What failed is logged,
// and said to the user when it keeps failing.
std::optional<ClipboardItem> PasteboardMonitor::handleChange()
{
    const qint64 changeCount = m_lastChangeCount;
    const QString operation = QStringLiteral("reading the clipboard");
    try {
        if (m_ownWriteTracker->consumeIfMatches(changeCount))
            return std::nullopt;
        const RecordingPolicy::Decision decision = m_policy.judge(m_pasteboard);
        if (!decision.records())
            return std::nullopt;

        std::optional<ClassifiedContent> content =
            m_classifier.classify(m_pasteboard, decision.source);
        if (!content)
            return std::nullopt;
        // Video and audio kept already are refreshed before anything is copied: their hash
        // (path and size) is cheap. A picture's hash takes its whole bytes, which is left to
        // the capture thread; a second copy of a kept picture is removed once stored.
        if (!m_captureThread || content->kind != ClipboardItemKind::image) {
            if (std::optional<ClipboardItem> refreshed = refreshStoredMedia(*content))
                return refreshed;
        }
        const QDateTime now = m_clock.now();
        if (!m_captureThread)
            return store(build(*content, now));
        m_captureThread->run<Built>(
            [this, content = std::move(*content), now] { return build(content, now); },
            [this](Built built) { store(built); });
        return std::nullopt;
    } catch (const std::exception &error) {
        storeFailed(operation, QString::fromUtf8(error.what()));
    } catch (...) {
        storeFailed(operation, QStringLiteral("unknown error"));
    }
    return std::nullopt;
}

// On the capture thread when there is one: touches nothing but the storages, which keep no
// state of their own.
PasteboardMonitor::Built PasteboardMonitor::build(const ClassifiedContent &content,
                                                  const QDateTime &now) const
{
    Built built;
    built.operation =
        QStringLiteral("storing the media of a copied %1").arg(rawValue(content.kind));
    try {
        built.item = buildItem(content, now);
    } catch (const std::exception &error) {
        built.error = QString::fromUtf8(error.what());
    } catch (ClassificationError) {
        built.error = QStringLiteral("the copy lacks its data");
    } catch (...) {
        built.error = QStringLiteral("unknown error");
    }
    return built;
}

std::optional<ClipboardItem> PasteboardMonitor::store(const Built &built)
{
    if (!built.item) {
        storeFailed(built.operation, built.error);
        return std::nullopt;
    }
    const QString operation =
        QStringLiteral("saving a copied %1 in the history").arg(rawValue(built.item->kind));
    try {
        try {
            return save(*built.item);
        } catch (const DatabaseError &error) {
            // The history is set aside and started afresh on the next turn of the event
            // loop; the copy is saved there then, with the media files written for it.
            if (HistoryFile::isDamage(error)) {
                // Only the newest such copy is kept: an older one's media go.
                if (m_lostToDamage)
                    m_media.discardFilesOf(*m_lostToDamage);
                m_lostToDamage = built.item;
            }
            throw;
        }
    } catch (const std::exception &error) {
        storeFailed(operation, QString::fromUtf8(error.what()));
    } catch (...) {
        storeFailed(operation, QStringLiteral("unknown error"));
    }
    return std::nullopt;
}

std::optional<QString> PasteboardMonitor::mediaContentHash(const ClassifiedContent &content) const
{
    switch (content.kind) {
    case ClipboardItemKind::image:
        if (content.imageData)
            return ContentHasher::sha256(*content.imageData);
        return std::nullopt;
    case ClipboardItemKind::video:
    case ClipboardItemKind::audio: {
        if (content.fileURLs.isEmpty())
            return std::nullopt;
        const QString path = content.fileURLs.front().toLocalFile();
        const bool copied = content.kind == ClipboardItemKind::video
                                ? m_media.videos().admitsCopyOf(path)
                                : m_media.audio().admitsCopyOf(path);
        if (!copied)
            return std::nullopt; // kept as a file item, which writes no file
        return fileMediaHash(path, QFileInfo(path).size());
    }
    default:
        return std::nullopt;
    }
}

QString PasteboardMonitor::fileMediaHash(const QString &path, qint64 byteSize)
{
    return ContentHasher::sha256(path + u'|' + QString::number(byteSize));
}

std::optional<ClipboardItem> PasteboardMonitor::refreshStoredMedia(const ClassifiedContent &content)
{
    // Media kept already are not written again only to be thrown away: the stored item is
    // refreshed as the repository refreshes any duplicate.
    const std::optional<QString> hash = mediaContentHash(content);
    if (!hash)
        return std::nullopt;
    const ClipboardItem copy{.kind = content.kind,
                             .sourceBundleID = content.sourceBundleID,
                             .sourceAppName = content.sourceAppName,
                             .contentHash = *hash,
                             .lastCopiedAt = m_clock.now()};
    std::optional<ClipboardItem> stored;
    try {
        stored = m_repository.refreshDuplicate(copy);
    } catch (const DatabaseError &) {
        return std::nullopt; // the store that follows meets the failure and deals with it
    }
    if (!stored)
        return std::nullopt;
    storeSucceeded();
    emit itemCaptured(*stored);
    return stored;
}

ClipboardItem PasteboardMonitor::save(const ClipboardItem &built)
{
    ClipboardItem stored;
    try {
        stored = m_repository.insertOrBumpDuplicate(built);
    } catch (const DatabaseError &error) {
        // Nothing was stored (the write is one transaction), so no row names the media
        // written for the copy: they go at once, unless the copy is kept to be saved in the
        // fresh history that replaces a damaged one (store()).
        if (!HistoryFile::isDamage(error))
            m_media.discardFilesOf(built);
        throw;
    } catch (...) {
        m_media.discardFilesOf(built);
        throw;
    }
    storeSucceeded();
    m_media.discardDuplicateOf(built, stored);
    emit itemCaptured(stored);
    return stored;
}

void PasteboardMonitor::storeCopyLostToDamage()
{
    if (!m_lostToDamage)
        return;
    const ClipboardItem built = *std::exchange(m_lostToDamage, std::nullopt);
    try {
        try {
            save(built);
        } catch (const DatabaseError &error) {
            // Not kept again: its media go as those of any copy that could not be stored.
            if (HistoryFile::isDamage(error))
                m_media.discardFilesOf(built);
            throw;
        }
        TolviLog::info([] { return QStringLiteral("Saved the copy that met the damaged history"); },
                       QStringLiteral("PasteboardMonitor"), LogCategories::clipboardStorage);
    } catch (const std::exception &error) {
        storeFailed(
            QStringLiteral("saving a copied %1 in the new history").arg(rawValue(built.kind)),
            QString::fromUtf8(error.what()));
    }
}

void PasteboardMonitor::storeFailed(const QString &operation, const QString &error)
{
    ++m_failuresInARow;
    TolviLog::error(
        [&] { return QStringLiteral("Could not store a copy (%1): %2").arg(operation, error); },
        QStringLiteral("PasteboardMonitor"), LogCategories::clipboardStorage);
    if (m_failuresInARow < failuresBeforeTellingUser || m_userTold)
        return;
    m_userTold = true;
    emit storeFailing(QStringLiteral("Tolvi could not store the last %1 copies in its history "
                                     "(%2: %3). It keeps trying with every new copy.")
                          .arg(m_failuresInARow)
                          .arg(operation, error));
}

void PasteboardMonitor::storeSucceeded()
{
    if (m_failuresInARow == 0)
        return;
    if (m_userTold)
        TolviLog::info([&] { return QStringLiteral("Copies are stored again"); },
                       QStringLiteral("PasteboardMonitor"), LogCategories::clipboardStorage);
    m_failuresInARow = 0;
    m_userTold = false;
}

ClipboardItem PasteboardMonitor::buildItem(const ClassifiedContent &content,
                                           const QDateTime &now) const
{
    ClipboardItem item{.kind = content.kind,
                       .sourceBundleID = content.sourceBundleID,
                       .sourceAppName = content.sourceAppName,
                       .isPinned = false,
                       .createdAt = now,
                       .lastCopiedAt = now};
    const QString text = content.text.value_or(QString());

    switch (content.kind) {
    case ClipboardItemKind::text:
    case ClipboardItemKind::code:
        item.textContent = text;
        item.previewTitle = ClipboardFormatting::truncatedPreview(text, previewTitleMaxLength);
        if (content.wholeTextUtf8) {
            // A long text: `text` is its beginning, which is all a title needs.
            item.textIsCut = true;
            item.wholeTextUtf8 = content.wholeTextUtf8;
            item.contentHash = ContentHasher::sha256(*content.wholeTextUtf8);
            item.byteSize = content.wholeTextUtf8->size();
        } else {
            setTextHash(item, text);
        }
        break;
    case ClipboardItemKind::color:
    case ClipboardItemKind::email:
        item.textContent = text;
        item.previewTitle = text;
        setTextHash(item, text);
        break;
    case ClipboardItemKind::link: {
        const QString link = content.url ? *content.url : text;
        item.textContent = content.text;
        item.url = link;
        item.previewTitle = hostOrWhole(link);
        setTextHash(item, link);
        break;
    }
    case ClipboardItemKind::file: {
        if (content.fileURLs.isEmpty())
            return item; // the classifier never gives a file without its URL
        return buildFileItem(std::move(item), content.fileURLs.front().toLocalFile());
    }
    case ClipboardItemKind::image: {
        if (!content.imageData)
            throw ClassificationError::missingImageData;
        const ImageStorage::StoredImage stored =
            m_media.images().store(*content.imageData, thumbnailMaxDimension);
        item.imageRelativePath = stored.relativePath;
        item.thumbnailRelativePath = stored.thumbnailRelativePath;
        item.previewTitle = content.imageSourceFileName.value_or(QStringLiteral("Image"));
        // The bytes as copied, before conversion: the same picture copied again matches.
        item.contentHash = ContentHasher::sha256(*content.imageData);
        item.byteSize = stored.byteSize;
        break;
    }
    case ClipboardItemKind::video: {
        if (content.fileURLs.isEmpty())
            throw ClassificationError::missingVideoFile;
        const QString path = content.fileURLs.front().toLocalFile();
        if (!m_media.videos().admitsCopyOf(path))
            return buildFileItem(std::move(item), path); // too large or not a plain file
        const VideoStorage::StoredVideo stored = m_media.videos().store(path);
        item.videoRelativePath = stored.relativePath;
        item.thumbnailRelativePath = stored.thumbnailRelativePath;
        item.previewTitle = lastPathComponent(path);
        item.contentHash = fileMediaHash(path, stored.byteSize);
        item.byteSize = stored.byteSize;
        break;
    }
    case ClipboardItemKind::audio: {
        if (content.fileURLs.isEmpty())
            throw ClassificationError::missingAudioFile;
        const QString path = content.fileURLs.front().toLocalFile();
        if (!m_media.audio().admitsCopyOf(path))
            return buildFileItem(std::move(item), path); // too large or not a plain file
        const AudioStorage::StoredAudio stored = m_media.audio().store(path);
        item.audioRelativePath = stored.relativePath;
        item.previewTitle = lastPathComponent(path);
        item.contentHash = fileMediaHash(path, stored.byteSize);
        item.byteSize = stored.byteSize;
        break;
    }
    }
    return item;
}

ClipboardItem PasteboardMonitor::buildFileItem(ClipboardItem item, const QString &path)
{
    item.kind = ClipboardItemKind::file;
    item.textContent = path;
    item.previewTitle = lastPathComponent(path);
    setTextHash(item, path);
    return item;
}

} // namespace tolvi
