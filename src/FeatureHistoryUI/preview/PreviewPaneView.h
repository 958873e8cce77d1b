#pragma once

#include "FeatureHistoryUI/preview/PreviewMetadata.h"
#include "models/ClipboardItem.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace tolvi {

class PreviewBadgeAndTitle;
class PreviewColorCard;
class PreviewAudioView;
class PreviewImageLoader;
class PreviewVideoView;
class PreviewPictureView;
class PreviewTextView;
class TolviThemeManager;

// The right-hand side of the history panel: a large preview of the selected item, chosen by
// its kind, above its metadata rows; "No selection" when there is none.
//
// Text of any size previews at once (only what is in view is laid out), and the counts of
// large texts and the size of a file item are worked out on a worker thread ("…" until then).
// Images are decoded off the GUI thread at the size they are shown; audio and video players are
// made only when the user plays.
class PreviewPaneView : public QWidget
{
    Q_OBJECT
public:
    // What the content area shows.
    enum class Content { none, text, colorCard, image, fileThumbnail, files, video, audio };

    // Texts up to this many characters have their counts worked out while they are shown.
    static constexpr qsizetype syncCountLimit = 256 * 1024;
    // Texts up to this many characters are tested for code while they are shown; a longer
    // one is shown in the font its start calls for until the whole text has been tested.
    static constexpr qsizetype syncCodeTestLimit = 256 * 1024;

    // Over the shared theme manager and the program's data folder.
    explicit PreviewPaneView(QWidget *parent = nullptr);
    // `loader` defaults to the shared image loader.
    PreviewPaneView(TolviThemeManager &manager, const QString &dataFolder,
                    QWidget *parent = nullptr, PreviewImageLoader *loader = nullptr);
    ~PreviewPaneView() override;

    // Shows the item (none: the "No selection" placeholder); `now` is the reference of the
    // "Copied" age. The same item again with the whole of a text of which only the start was
    // shown completes the text in place (position and selection kept); the same item again
    // with only the start keeps the whole text shown.
    void setItem(const std::optional<ClipboardItem> &item, const QDateTime &now);
    const std::optional<ClipboardItem> &item() const { return m_item; }
    // A new reference for the "Copied" age of the item shown.
    void setReferenceDate(const QDateTime &now);

    Content content() const { return m_content; }
    QList<PreviewMetadataRow> metadataRows() const { return m_rows; }
    const QString &dataFolder() const { return m_dataFolder; }

    // The parts, for tests and pictures.
    PreviewTextView *textView() const { return m_textView; }
    PreviewColorCard *colorCard() const { return m_colorCard; }
    PreviewPictureView *imageView() const { return m_image; }
    PreviewPictureView *fileThumbnailView() const { return m_fileThumbnail; }
    // Made the first time an audio or video item is shown.
    PreviewAudioView *audioView() const { return m_audio; }
    PreviewVideoView *videoView() const { return m_video; }
    QWidget *contentWidget() const;
    QWidget *metadataBlock() const { return m_metadata; }

signals:
    // The metadata rows changed after the item was shown (counts or dimensions came in).
    void metadataUpdated();

private:
    class MetadataRow;

    void build();
    void applyTheme();
    void showContent(QWidget *widget, Content content);
    void showText(const QString &text);
    // The counts and font of `text`, worked out or started.
    void prepareText(const QString &text);
    // The current item now holds the whole of a text whose first `shownLength` characters
    // are shown.
    void showWholeText(qsizetype shownLength);
    void showItemContent(const ClipboardItem &item);
    void refreshMetadata();
    QString mediaPath(const QString &relativePath) const;
    void startTextFacts(const QString &text);
    // Looks up the size on disk of a file item's paths.
    void startFileSize(const QString &paths);
    QString factsKey() const;

    TolviThemeManager &m_manager;
    PreviewImageLoader &m_loader;
    QString m_dataFolder;
    std::optional<ClipboardItem> m_item;
    QDateTime m_now;
    PreviewMetadataFacts m_facts;
    QList<PreviewMetadataRow> m_rows;
    Content m_content = Content::none;
    // Raised for every new item, so late results for an earlier one are dropped.
    std::shared_ptr<std::atomic<quint64>> m_generation;
    QHash<QString, PreviewTextFacts> m_factsByHash;

    QStackedLayout *m_pages = nullptr;
    QWidget *m_placeholder = nullptr;
    QLabel *m_placeholderText = nullptr;
    QWidget *m_itemPage = nullptr;
    QWidget *m_divider = nullptr;
    QStackedLayout *m_contentStack = nullptr;
    QWidget *m_metadata = nullptr;
    QVBoxLayout *m_metadataLayout = nullptr;
    QList<MetadataRow *> m_metadataRows;

    PreviewTextView *m_textView = nullptr;
    PreviewColorCard *m_colorCard = nullptr;
    PreviewBadgeAndTitle *m_files = nullptr;
    PreviewPictureView *m_image = nullptr;
    PreviewPictureView *m_fileThumbnail = nullptr;
    PreviewAudioView *m_audio = nullptr;
    PreviewVideoView *m_video = nullptr;
    QWidget *m_contentHost = nullptr;
};

} // namespace tolvi
