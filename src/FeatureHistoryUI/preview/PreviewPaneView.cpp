/*
 * Shows the selected clipboard item in the preview pane: a placeholder page while nothing is
 * selected, otherwise a page with the item's content above a divider and its metadata rows.
 * setItem tells a new item from the same item re-evaluated. A new item raises the shared
 * generation counter, clears the facts and is routed to one content view in a stacked layout, with
 * the video and audio views made on first use. Text counts and file sizes that may be slow are
 * worked out through runPreviewJob, and their answers are dropped once the generation has moved
 * on. Each fact that arrives rebuilds the rows through refreshMetadata and emits metadataUpdated.
 */
#include "FeatureHistoryUI/preview/PreviewPaneView.h"

#include "DesignSystem/Divider.h"
#include "DesignSystem/SymbolView.h"
#include "DesignSystem/TolviAppIconView.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FeatureHistoryUI/preview/PreviewAudioView.h"
#include "FeatureHistoryUI/preview/PreviewImageLoader.h"
#include "FeatureHistoryUI/preview/PreviewParts.h"
#include "FeatureHistoryUI/preview/PreviewPictureView.h"
#include "FeatureHistoryUI/preview/PreviewTextView.h"
#include "FeatureHistoryUI/preview/PreviewVideoView.h"
#include "FeatureHistoryUI/preview/PreviewWorkers.h"
#include "database/DataFolder.h"
#include "models/ClipboardFormatting.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tolvi {

namespace {

constexpr int contentPadding = 16;
constexpr int metadataSpacing = 4;
constexpr int metadataFontSize = 11;
constexpr int placeholderSymbolEdge = 28;
// Bound on text counts kept by content key. When it is reached, the whole map is cleared rather
// than one entry being evicted, so the 257th store starts from an empty map.
constexpr int maxCachedTextFacts = 256;
// The start of a longer text is counted while it is shown only when that is quick: the whole
// text usually follows before a longer count is done.
constexpr qsizetype syncStartCountLimit = 16 * 1024;

KindPreview previewOf(const ClipboardItem &item)
{
    return traitsOf(item.kind).preview;
}

// Whether the item is previewed in the text view.
bool isTextPreview(const ClipboardItem &item)
{
    // Links also use the text view, showing their URL or, failing that, their text.
    return previewOf(item) == KindPreview::text || previewOf(item) == KindPreview::link;
}

} // namespace

// One metadata line: the label, a flexible space, and the value (for "From", the source
// application's icon beside its name).
class PreviewPaneView::MetadataRow : public QWidget
{
public:
    // Row order is label, stretch, icon, value, so the stretch pushes the icon and value to the
    // right edge. The spacing of 2 minus the layout spacing after the icon pulls the value closer
    // to the icon than the other gaps.
    explicit MetadataRow(QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        label = new QLabel(this);
        label->setFont(TolviTheme::systemFont(metadataFontSize));
        layout->addWidget(label);
        layout->addStretch(1);
        icon = new TolviAppIconView(std::nullopt, 14, this);
        layout->addWidget(icon);
        layout->addSpacing(2 - layout->spacing());
        value = new ElidingLabel(this);
        value->setFont(TolviTheme::systemFont(metadataFontSize, QFont::Medium));
        value->setTextFormat(Qt::PlainText);
        layout->addWidget(value, 0);
        layout->setStretchFactor(value, 0);
    }

    // One row widget can show any row. Only the source row shows the application icon, takes the
    // bundle ID and refuses text selection.
    void show(const PreviewMetadataRow &row, const std::optional<QString> &bundleID)
    {
        label->setText(row.label);
        value->setFullText(row.value);
        value->setElideMode(row.elide);
        value->setTextInteractionFlags(row.isSource ? Qt::NoTextInteraction
                                                    : Qt::TextSelectableByMouse);
        icon->setVisible(row.isSource);
        if (row.isSource)
            icon->setBundleID(bundleID);
        setVisible(true);
    }

    QLabel *label;
    TolviAppIconView *icon;
    ElidingLabel *value;
};

PreviewPaneView::PreviewPaneView(QWidget *parent)
    : PreviewPaneView(TolviThemeManager::shared(), DataFolder::path(), parent)
{
}

// The loader defaults to the shared instance. The generation counter is held by shared pointer
// because jobs on preview threads read it to tell whether their item is still shown.
PreviewPaneView::PreviewPaneView(TolviThemeManager &manager, const QString &dataFolder,
                                 QWidget *parent, PreviewImageLoader *loader)
    : QWidget(parent)
    , m_manager(manager)
    , m_loader(loader ? *loader : PreviewImageLoader::shared())
    , m_dataFolder(dataFolder)
    , m_generation(std::make_shared<std::atomic<quint64>>(0))
{
    // applyTheme colours the widgets that build creates, so it must run after build. It then runs
    // again on each theme change.
    build();
    applyTheme();
    connect(&m_manager, &TolviThemeManager::changed, this, &PreviewPaneView::applyTheme);
}

PreviewPaneView::~PreviewPaneView() = default;

void PreviewPaneView::build()
{
    // Two pages, the placeholder and the item page; setItem switches between them.
    m_pages = new QStackedLayout(this);

    // No selection: the symbol over the words, centred in the whole pane.
    m_placeholder = new QWidget(this);
    auto *placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->setSpacing(4);
    placeholderLayout->addStretch(1);
    placeholderLayout->addWidget(new SymbolView(QStringLiteral("eye.slash"), placeholderSymbolEdge,
                                                ThemedTint::tertiaryLabel(), m_manager,
                                                m_placeholder),
                                 0, Qt::AlignHCenter);
    m_placeholderText = new QLabel(QStringLiteral("No selection"), m_placeholder);
    m_placeholderText->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body));
    m_placeholderText->setAlignment(Qt::AlignHCenter);
    placeholderLayout->addWidget(m_placeholderText);
    placeholderLayout->addStretch(1);
    m_pages->addWidget(m_placeholder);

    // An item: its content preview, a divider, its metadata.
    m_itemPage = new QWidget(this);
    auto *itemLayout = new QVBoxLayout(m_itemPage);
    itemLayout->setContentsMargins(0, 0, 0, 0);
    itemLayout->setSpacing(0);
    // The stack lays its pages over its whole rectangle, so the padding is a frame around it.
    auto *contentFrame = new QWidget(m_itemPage);
    auto *frameLayout = new QVBoxLayout(contentFrame);
    frameLayout->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    auto *contentHost = new QWidget(contentFrame);
    m_contentHost = contentHost;
    frameLayout->addWidget(contentHost);
    m_contentStack = new QStackedLayout(contentHost);
    itemLayout->addWidget(contentFrame, 1);
    m_divider = new Divider(Qt::Horizontal, TolviTheme::Border::card, m_manager, m_itemPage);
    itemLayout->addWidget(m_divider);
    m_metadata = new QWidget(m_itemPage);
    m_metadata->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_metadataLayout = new QVBoxLayout(m_metadata);
    m_metadataLayout->setContentsMargins(contentPadding, contentPadding, contentPadding,
                                         contentPadding);
    m_metadataLayout->setSpacing(metadataSpacing);
    itemLayout->addWidget(m_metadata);
    m_pages->addWidget(m_itemPage);

    m_textView = new PreviewTextView(contentHost);
    m_contentStack->addWidget(m_textView);
    m_colorCard = new PreviewColorCard(m_manager, contentHost);
    m_contentStack->addWidget(m_colorCard);
    m_files = new PreviewBadgeAndTitle(QStringLiteral("doc.on.doc"), true, m_manager, contentHost);
    m_contentStack->addWidget(m_files);
    m_image = new PreviewPictureView(PreviewPictureView::Source::imageFile, m_manager, m_loader,
                                     contentHost);
    m_contentStack->addWidget(m_image);
    // The picture view reports the size after decoding. It is stored only while the current item
    // is still an image and the size has changed, so a repeated report neither rebuilds the rows
    // nor emits the signal.
    connect(m_image, &PreviewPictureView::loaded, this, [this](std::optional<QSize> size) {
        if (!m_item || previewOf(*m_item) != KindPreview::image || m_facts.imageDimensions == size)
            return;
        m_facts.imageDimensions = size;
        refreshMetadata();
        emit metadataUpdated();
    });
    m_fileThumbnail = new PreviewPictureView(PreviewPictureView::Source::fileThumbnail, m_manager,
                                             m_loader, contentHost);
    m_contentStack->addWidget(m_fileThumbnail);

    m_pages->setCurrentWidget(m_placeholder);
}

QWidget *PreviewPaneView::contentWidget() const
{
    // Null while no item is selected, even though the stack still has a current widget.
    return m_item ? m_contentStack->currentWidget() : nullptr;
}

void PreviewPaneView::applyTheme()
{
    // Colours are resolved for the current appearance on each call, so a switch to dark mode
    // recolours the existing metadata rows as well.
    const bool dark = m_manager.isDarkAppearance();
    const QColor primary = TolviTheme::TextColor::primary.resolve(m_manager, dark).toQColor();
    const QColor secondary = TolviTheme::TextColor::secondary.resolve(m_manager, dark).toQColor();
    setLabelColor(m_placeholderText, secondary);
    m_textView->setTextColor(primary);
    // The same thin scroll indicator as the list's.
    m_textView->verticalScrollBar()->setStyleSheet(thinScrollBarStyle(
        TolviTheme::TextColor::secondary.resolve(m_manager, dark).withOpacity(0.35).toQColor()));
    m_textView->setSelectionColor(
        TolviTheme::TextColor::accent.resolve(m_manager, dark).withOpacity(0.3).toQColor());
    m_colorCard->applyTheme();
    m_files->applyTheme();
    for (MetadataRow *row : std::as_const(m_metadataRows)) {
        setLabelColor(row->label, secondary);
        setLabelColor(row->value, primary);
    }
    update();
}

void PreviewPaneView::showContent(QWidget *widget, Content content)
{
    m_content = content;
    m_contentStack->setCurrentWidget(widget);
}

void PreviewPaneView::setItem(const std::optional<ClipboardItem> &item, const QDateTime &now)
{
    // Items count as the same only when id, content hash and kind all match. A change in any of
    // these is handled as a new item.
    const bool sameItem = item && m_item && item->id == m_item->id &&
                          item->contentHash == m_item->contentHash && item->kind == m_item->kind;
    m_now = now;
    if (sameItem) {
        // The same item again (the list was re-evaluated): only the age and pin state moved,
        // or the whole of a text of which only the start was shown came in.
        const bool completes = m_item->textIsCut && !item->textIsCut;
        const bool keepsWhole = !m_item->textIsCut && item->textIsCut;
        ClipboardItem next = *item;
        if (keepsWhole) {
            next.textContent = m_item->textContent;
            next.textIsCut = false;
        }
        // The length shown before the swap lets the text view append only the part that is new.
        const qsizetype shownLength = m_item->textContent.value_or(QString()).size();
        m_item = std::move(next);
        if (completes)
            showWholeText(shownLength);
        refreshMetadata();
        return;
    }
    // Raising the generation makes any count or size job still running for the previous item drop
    // its answer.
    m_generation->fetch_add(1);
    m_item = item;
    // The facts belonged to the previous item. They are cleared before showItemContent, because
    // prepareText may fill the text counts synchronously.
    m_facts = {};
    if (!m_item) {
        m_textView->setText(QString());
        m_content = Content::none;
        m_rows.clear();
        m_pages->setCurrentWidget(m_placeholder);
        return;
    }
    showItemContent(*m_item);
    refreshMetadata();
    m_pages->setCurrentWidget(m_itemPage);
}

void PreviewPaneView::showWholeText(qsizetype shownLength)
{
    // Counts of the start still being worked out are of no use any more.
    m_generation->fetch_add(1);
    // The counts described only the start, which is stored under the "#start" key. prepareText
    // then looks up or works out the whole text's counts.
    m_facts.text.reset();
    // A plain text is extended in place. A link's text view is refilled through showItemContent
    // instead.
    if (previewOf(*m_item) == KindPreview::text) {
        // Where the user is in the start of the text, and what is selected there, stays.
        prepareText(m_item->textContent.value_or(QString()));
        m_textView->extendText(m_item->textContent.value_or(QString()), shownLength);
    } else {
        showItemContent(*m_item);
    }
}

QString PreviewPaneView::mediaPath(const QString &relativePath) const
{
    return m_dataFolder + u'/' + relativePath;
}

void PreviewPaneView::showItemContent(const ClipboardItem &item)
{
    // A text shown before is let go of (it may be tens of megabytes), a picture still
    // loading for the previous item is of no use any more, and what was playing stops.
    const KindPreview preview = previewOf(item);
    // Each view the new item does not use is emptied only when it holds something, so repeated
    // calls do no extra work.
    if (!isTextPreview(item) && !m_textView->text().isEmpty())
        m_textView->setText(QString());
    if (preview != KindPreview::image && m_image->path())
        m_image->setPath(std::nullopt);
    if (preview != KindPreview::audio && m_audio && m_audio->path())
        m_audio->setPath(std::nullopt);
    if (preview != KindPreview::video && m_video && m_video->path())
        m_video->setPaths(std::nullopt, std::nullopt);
    // Maps an optional relative path to an absolute one under the data folder and keeps an absent
    // path absent.
    const auto absolute = [this](const std::optional<QString> &relative) {
        return relative ? std::optional<QString>(mediaPath(*relative)) : std::nullopt;
    };
    switch (preview) {
    case KindPreview::text: {
        const QString text = item.textContent.value_or(QString());
        prepareText(text);
        // Only the start of a long text is known yet: say that more follows. The start may be
        // hundreds of kilobytes, and the whole text is read while it is shown: the copy with
        // the mark takes no more room than it needs.
        if (item.textIsCut) {
            const QStringView more = u"\n…";
            QString shown;
            shown.reserve(text.size() + more.size());
            shown.append(text).append(more);
            m_textView->setText(shown);
        } else {
            m_textView->setText(text);
        }
        showContent(m_textView, Content::text);
        break;
    }
    case KindPreview::link:
        showText(item.url ? *item.url : item.textContent.value_or(QString()));
        break;
    case KindPreview::colorCard:
        m_colorCard->setColorText(item.textContent.value_or(QString()));
        showContent(m_colorCard, Content::colorCard);
        break;
    case KindPreview::files: {
        // The disk size is looked up for every file item, whether it has one path or many.
        startFileSize(item.textContent.value_or(QString()));
        const QStringList paths =
            item.textContent.value_or(QString()).split(u'\n', Qt::SkipEmptyParts);
        // Exactly one path gets the thumbnail view. No paths or two and more show the generic
        // badge with the item's title.
        if (paths.size() == 1) {
            m_fileThumbnail->setPath(paths.first(), item.previewTitle);
            showContent(m_fileThumbnail, Content::fileThumbnail);
        } else {
            m_files->setTitle(item.previewTitle);
            showContent(m_files, Content::files);
        }
        break;
    }
    case KindPreview::image:
        showContent(m_image, Content::image);
        // An item without an image path passes nullopt, the same value used to empty the picture
        // view when leaving an image.
        m_image->setPath(item.imageRelativePath
                             ? std::optional<QString>(mediaPath(*item.imageRelativePath))
                             : std::nullopt);
        break;
    case KindPreview::video:
        // The video and audio views are created on first use and then stay in the stack for later
        // items.
        if (!m_video) {
            m_video = new PreviewVideoView(m_manager, m_loader, m_contentHost);
            m_contentStack->addWidget(m_video);
        }
        m_video->setPaths(absolute(item.videoRelativePath), absolute(item.thumbnailRelativePath));
        showContent(m_video, Content::video);
        break;
    case KindPreview::audio:
        if (!m_audio) {
            m_audio = new PreviewAudioView(m_manager, m_contentHost);
            m_contentStack->addWidget(m_audio);
        }
        m_audio->setPath(absolute(item.audioRelativePath));
        showContent(m_audio, Content::audio);
        break;
    }
}

void PreviewPaneView::showText(const QString &text)
{
    prepareText(text);
    m_textView->setText(text);
    showContent(m_textView, Content::text);
}

void PreviewPaneView::prepareText(const QString &text)
{
    // An empty key (no item or no hash) skips the cache for both lookup and storing.
    const QString key = factsKey();
    const auto cached = !key.isEmpty() ? m_factsByHash.constFind(key) : m_factsByHash.constEnd();
    bool code = false;
    if (cached != m_factsByHash.constEnd()) {
        m_facts.text = *cached;
        code = cached->looksLikeCode;
    } else if (text.size() <=
               (m_item && m_item->textIsCut ? syncStartCountLimit : syncCountLimit)) {
        m_facts.text = computePreviewTextFacts(text);
        code = m_facts.text->looksLikeCode;
    } else {
        code = ClipboardFormatting::looksLikeCode(
            text.size() <= syncCodeTestLimit ? text : text.first(syncCodeTestLimit));
        startTextFacts(text);
    }
    if (m_facts.text && !key.isEmpty()) {
        // Clearing the whole map when it is full keeps it at no more than 256 entries without
        // tracking use.
        if (m_factsByHash.size() >= maxCachedTextFacts)
            m_factsByHash.clear();
        m_factsByHash.insert(key, *m_facts.text);
    }
    // Code gets the system fixed-width font and other text the 13-point system font. Both get the
    // body pixel size, and the font is set only when it differs from the current one.
    QFont font =
        code ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : TolviTheme::systemFont(13);
    font.setPixelSize(TolviTheme::FontSize::body);
    if (font != m_textView->textFont())
        m_textView->setTextFont(font);
}

QString PreviewPaneView::factsKey() const
{
    // The counts of a text's start are not the counts of the whole text.
    if (!m_item || m_item->contentHash.isEmpty())
        return {};
    // A cut text's counts are stored under the hash plus "#start", so they never stand in for the
    // whole text: hash "ab12" gives "ab12#start" while the text is cut.
    return m_item->textIsCut ? m_item->contentHash + QStringLiteral("#start") : m_item->contentHash;
}

void PreviewPaneView::startTextFacts(const QString &text)
{
    // The generation and the key are captured now, because m_item may hold another item by the
    // time the job ends.
    const quint64 generation = m_generation->load();
    const std::shared_ptr<std::atomic<quint64>> latest = m_generation;
    const QString hash = factsKey();
    runPreviewJob(
        this,
        [text, generation, latest]() -> std::optional<PreviewTextFacts> {
            // Another item was chosen while this job waited: not worth counting.
            if (latest->load() != generation)
                return std::nullopt;
            return computePreviewTextFacts(text);
        },
        [generation, hash](PreviewPaneView &pane, std::optional<PreviewTextFacts> facts) {
            if (!facts)
                return;
            // Counts are cached even when the generation has moved on, since they are still right
            // for that key. They reach the rows only while the generation still matches.
            if (!hash.isEmpty()) {
                if (pane.m_factsByHash.size() >= maxCachedTextFacts)
                    pane.m_factsByHash.clear();
                pane.m_factsByHash.insert(hash, *facts);
            }
            if (pane.m_generation->load() != generation)
                return;
            pane.m_facts.text = facts;
            // The font changes only when the full count's code verdict differs from the
            // fixed-pitch state of the current font, which came from the quick test on the text's
            // start.
            if (facts->looksLikeCode != (pane.m_textView->textFont().fixedPitch())) {
                QFont font = facts->looksLikeCode
                                 ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                 : TolviTheme::systemFont(13);
                font.setPixelSize(TolviTheme::FontSize::body);
                pane.m_textView->setTextFont(font);
            }
            pane.refreshMetadata();
            emit pane.metadataUpdated();
        });
}

void PreviewPaneView::startFileSize(const QString &paths)
{
    // A file may lie on a slow or vanished mount: it is looked at away from the GUI thread.
    const quint64 generation = m_generation->load();
    runPreviewJob(
        this, [paths] { return fileSizeOnDisk(paths); },
        [generation](PreviewPaneView &pane, FileSizeOnDisk size) {
            // Answers for an older generation, and sizes equal to the facts already held, are
            // ignored, so neither the rows nor the signal fire needlessly.
            if (pane.m_generation->load() != generation || pane.m_facts.files == size)
                return;
            pane.m_facts.files = size;
            pane.refreshMetadata();
            emit pane.metadataUpdated();
        });
}

void PreviewPaneView::setReferenceDate(const QDateTime &now)
{
    // Called as time passes. The rows are rebuilt only when recomputing them gives a different
    // result, such as an age that now reads differently.
    if (now == m_now)
        return;
    m_now = now;
    // The rows are laid out again only when the age reads differently.
    if (m_item && previewMetadataRows(*m_item, m_now, m_facts, m_dataFolder) != m_rows)
        refreshMetadata();
}

void PreviewPaneView::refreshMetadata()
{
    if (!m_item)
        return;
    m_rows = previewMetadataRows(*m_item, m_now, m_facts, m_dataFolder);
    // Row widgets are only ever added. Rows beyond the current count are hidden and reused when a
    // later item has more rows.
    while (m_metadataRows.size() < m_rows.size()) {
        auto *row = new MetadataRow(m_metadata);
        m_metadataLayout->addWidget(row);
        m_metadataRows.append(row);
        // New rows are coloured here because applyTheme colours only the rows that already exist.
        const bool dark = m_manager.isDarkAppearance();
        setLabelColor(row->label,
                      TolviTheme::TextColor::secondary.resolve(m_manager, dark).toQColor());
        setLabelColor(row->value,
                      TolviTheme::TextColor::primary.resolve(m_manager, dark).toQColor());
    }
    for (qsizetype i = 0; i < m_metadataRows.size(); ++i) {
        if (i < m_rows.size())
            m_metadataRows[i]->show(m_rows[i], m_item->sourceBundleID);
        else
            m_metadataRows[i]->setVisible(false);
    }
    // A block with fewer rows must give its room back to the content above it.
    m_metadataLayout->invalidate();
    m_metadata->updateGeometry();
}

} // namespace tolvi
