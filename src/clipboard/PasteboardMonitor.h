#pragma once

#include "clipboard/CaptureThread.h"
#include "clipboard/ClassifiedContent.h"
#include "clipboard/ClipboardContentClassifier.h"
#include "clipboard/HistoryMedia.h"
#include "clipboard/OwnWriteTracker.h"
#include "clipboard/RecordingPolicy.h"
#include "models/ClipboardItem.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace tolvi {

class ClipboardRepository;
class Clock;
class PasteboardReading;
class ScheduledCall;
class Scheduler;

// Building an item from classified content found something missing. Never leaves the
// monitor: the poll simply records nothing.
enum class ClassificationError { missingImageData, missingVideoFile, missingAudioFile };

// The capture pipeline. Whenever the pasteboard tells of a change (or, on a pasteboard that
// cannot tell, on a repeating timer) it compares the pasteboard's change counter with the
// one it saw last; when it moved it skips the history's own write and every copy the
// recording policy refuses, classifies what is left, stores its media, hashes it and lets
// the repository insert it or refresh the stored duplicate.
//
// A pasteboard that keeps the changes made since it was last looked at moves on by one of
// them each time its counter is read: a poll handles every change in turn. With a capture
// thread, media are stored and contents hashed there, and each item is saved on the GUI
// thread once it is built, in the order the copies were made; without one, all of it runs
// within the poll.
class PasteboardMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr double thumbnailMaxDimension = 240;
    static constexpr qsizetype previewTitleMaxLength = 120;

    // What is read, and what of it is recorded: the changes of `pasteboard`, less the
    // history's own writes (`ownWriteTracker`; a null one becomes a fresh one, which then
    // filters nothing since no writer knows it) and the copies `policy` refuses. Where it
    // goes: rows in `repository`, files in `media`, built on `captureThread` when there is
    // one. Remembers the pasteboard's current change count: what is on the pasteboard when
    // the monitor is made is never recorded. Does not start polling.
    PasteboardMonitor(PasteboardReading &pasteboard, RecordingPolicy policy,
                      std::shared_ptr<OwnWriteTracker> ownWriteTracker,
                      ClipboardRepository &repository, HistoryMedia media, Clock &clock,
                      Scheduler &scheduler, std::unique_ptr<CaptureThread> captureThread = nullptr,
                      QObject *parent = nullptr);
    ~PasteboardMonitor() override;

    // Polls from now on: at each change the pasteboard tells of, and every `interval`
    // seconds when it cannot tell of them. Replaces a running timer. A change made before
    // is looked at on the next turn, as the first tick would.
    void start(double interval);
    // Holds the poll, for a while the history must not be written (the retention sweep's
    // prune): the pasteboard keeps the copies made meanwhile, and resumePolling() records
    // them, in the order they were made, each judged by the policy as any copy is. Not a way
    // to stop recording: a copy that must not be recorded is the policy's to refuse.
    void holdPolling();
    // Polls again as start() last did, and at once; nothing when polling already, or when
    // never started.
    void resumePolling();
    bool isRunning() const { return m_running; }

    // For an end of the program: the changes seen by now are handled, and the copies handed
    // to the capture thread are waited for (`timeout` at most) and stored, so that a copy made
    // just before the end is not lost.
    void finishCapturing(std::chrono::milliseconds timeout);

    // One poll: the last item stored (inserted or refreshed) within it, or none when nothing
    // was stored (copies handed to the capture thread are stored later). Each change of the
    // counter is looked at exactly once, whatever happens to it.
    std::optional<ClipboardItem> pollOnce();

    const std::shared_ptr<OwnWriteTracker> &ownWriteTracker() const { return m_ownWriteTracker; }

    // Every copy that cannot be stored is logged at error level with what failed and why
    // (never with what was copied). When storing fails this many times in a row,
    // storeFailing() is emitted once, with a message for the user; a stored copy ends the run
    // of failures.
    static constexpr int failuresBeforeTellingUser = 3;

    // A copy whose saving met a damaged history is kept (the last one only) until the history
    // has been set aside and started afresh; this saves it there, once, and forgets it. A
    // copy of the same content in the meantime only refreshes it, as any duplicate does.
    // Nothing happens when no copy is waiting.
    void storeCopyLostToDamage();
    bool hasCopyLostToDamage() const { return m_lostToDamage.has_value(); }

signals:
    // A copy was stored: inserted, or its stored duplicate refreshed.
    void itemCaptured(const ClipboardItem &item);
    void storeFailing(const QString &message);

private:
    // What building an item came to: the item, or the step that failed and why.
    struct Built
    {
        std::optional<ClipboardItem> item;
        QString operation;
        QString error;
    };
    std::optional<ClipboardItem> handleChange();
    Built build(const ClassifiedContent &content, const QDateTime &now) const;
    std::optional<ClipboardItem> store(const Built &built);
    // Inserts the built item or refreshes its duplicate and tells who needs to know.
    ClipboardItem save(const ClipboardItem &built);
    void storeFailed(const QString &operation, const QString &error);
    void storeSucceeded();

    // The content hash media would be stored under, known before anything is written: none
    // for content that is no media kept in the data folder.
    std::optional<QString> mediaContentHash(const ClassifiedContent &content) const;
    // The hash of a video or audio file: its path and its size.
    static QString fileMediaHash(const QString &path, qint64 byteSize);
    // The stored item when the content's media are kept already, refreshed; none otherwise.
    std::optional<ClipboardItem> refreshStoredMedia(const ClassifiedContent &content);
    ClipboardItem buildItem(const ClassifiedContent &content, const QDateTime &now) const; // throws
    // A file item: the path of the file, for kinds whose file is not copied.
    static ClipboardItem buildFileItem(ClipboardItem item, const QString &path);

    PasteboardReading &m_pasteboard;
    RecordingPolicy m_policy;
    std::shared_ptr<OwnWriteTracker> m_ownWriteTracker;
    ClipboardContentClassifier m_classifier;
    ClipboardRepository &m_repository;
    HistoryMedia m_media;
    Clock &m_clock;
    Scheduler &m_scheduler;
    bool m_running = false;
    // The interval start() was given; none before it.
    std::optional<double> m_interval;
    // Only where the pasteboard does not tell of its changes.
    std::unique_ptr<ScheduledCall> m_timer;
    std::unique_ptr<ScheduledCall> m_catchUp;
    qint64 m_lastChangeCount;
    std::optional<ClipboardItem> m_lostToDamage;
    int m_failuresInARow = 0;
    bool m_userTold = false;
    // Last: its work uses the media above, so it stops before they go.
    std::unique_ptr<CaptureThread> m_captureThread;
};

} // namespace tolvi
