/*
 * Checks and reshapes pasted theme JSON, draws a live preview of it, and assembles the theme
 * import window. ThemeJsonEditor refuses pastes that would leave too much text or an overlong
 * line, and indents a single long object line before inserting it; it reports the outcome through
 * pasteRefused() and pasteAccepted(). ImportThemeSheet decodes the text on every edit into
 * m_previewTheme, which feeds ImportThemePreview and the caption. The footer's Import or Save
 * hands the text to TolviThemeManager. The banner slot at the top of the content holds either the
 * last error or the usage hint, and it is rebuilt whenever m_errorMessage changes.
 */
#include "settings/ImportThemeSheet.h"

#include "DesignSystem/TolviBanner.h"
#include "DesignSystem/TolviCustomThemeImporter.h"
#include "DesignSystem/TolviModalFooter.h"
#include "DesignSystem/TolviPresetThemes.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/Pasteboard.h"
#include "settings/ThemeGenerationPrompt.h"
#include "settings/ThemeMockupPreview.h"
#include "settings/ThemePreviewPalette.h"
#include "settings/ThemedColorRole.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tolvi {

namespace {

constexpr int contentPadding = 24;
constexpr int contentSpacing = 14;
constexpr int columnSpacing = 20;
constexpr int headingSpacing = 10;
constexpr int previewColumnWidth = 260;
constexpr int editorMinimumHeight = 120;
constexpr qreal boxRadius = 6;
// The miniature panel's own size before enlarging: 170 × 1.4 = 238 and 90 × 1.4 = 126, the same
// size as ImportThemePreview::sizeHint().
constexpr QSizeF mockupSize(170, 90);
constexpr qreal previewScale = 1.4;

const QString usageText = QStringLiteral(
    "Copy the prompt, give it to ChatGPT, Claude, or whatever you use, and add a sentence about "
    "the look you want.");

// The system's fixed-pitch font, set to a pixel size rather than a point size.
QFont monospaced(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

// A column title in the body size and heading weight, coloured with the theme's primary text
// colour through the manager.
QLabel *heading(const QString &text, TolviThemeManager &manager, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(
        TolviTheme::systemFont(TolviTheme::FontSize::body, TolviTheme::FontWeight::heading));
    followThemedColor(label, QPalette::WindowText, TolviTheme::TextColor::primary, manager);
    return label;
}

// A box outlined by a rounded rectangle of radius 6 in the themed card border, 1 px inside
// its edge.
class OutlinedBox : public QWidget
{
public:
    // Each theme change repaints the box, so the border takes the new card colour.
    OutlinedBox(TolviThemeManager &manager, QWidget *parent) : QWidget(parent), m_manager(manager)
    {
        connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(
            TolviTheme::Border::card.resolve(m_manager, m_manager.isDarkAppearance()).toQColor(),
            1));
        painter.setBrush(Qt::NoBrush);
        // The rectangle is inset by half the pen width so the 1 px stroke falls on whole pixels
        // inside the widget, and the radius shrinks by the same half so the outer curve keeps a
        // radius of 6.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius - 0.5,
                                boxRadius - 0.5);
    }

private:
    TolviThemeManager &m_manager;
};

// Used for text beyond the live-preview limit: it searches the document for any non-whitespace
// character without copying the text out. A null cursor means none was found.
bool isBlank(const QTextDocument &document)
{
    static const QRegularExpression visible(QStringLiteral("\\S"));
    return document.find(visible).isNull();
}

} // namespace

// --- ThemeJsonEditor ----------------------------------------------------------------------

QString ThemeJsonEditor::pastedText(const QString &text)
{
    // Text of up to 2000 characters, or text that already has line breaks, goes in unchanged. A
    // 3000-character minified object is re-emitted indented, while a 3000-character array or an
    // invalid text of that length stays as typed.
    if (text.size() <= longLine || text.contains(u'\n'))
        return text;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return text;
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

std::optional<QString> ThemeJsonEditor::fittingPaste(const QString &text, qsizetype room)
{
    // Indenting only lengthens a text: one beyond the room is refused before it is parsed.
    if (text.size() > room)
        return std::nullopt;
    // Indenting can lengthen the text past the room, so the size is checked a second time after
    // pastedText().
    QString pasted = pastedText(text);
    if (pasted.size() > room)
        return std::nullopt;
    qsizetype lineStart = 0;
    // Scans one position past the end, so that the last line, which has no terminator, is also
    // measured. Both '\n' and '\r' end a line, so a CRLF yields an empty line between them, which
    // always fits.
    for (qsizetype i = 0; i <= pasted.size(); ++i) {
        if (i == pasted.size() || pasted.at(i) == u'\n' || pasted.at(i) == u'\r') {
            // The length excludes the terminator: a 4000-character line passes and a
            // 4001-character line refuses the whole paste.
            if (i - lineStart > maximumLineLength)
                return std::nullopt;
            lineStart = i + 1;
        }
    }
    return pasted;
}

bool ThemeJsonEditor::canInsertFromMimeData(const QMimeData *source) const
{
    // Any offer that has text enables paste and drop, and insertFromMimeData decides the rest.
    return source && source->hasText();
}

void ThemeJsonEditor::insertFromMimeData(const QMimeData *source)
{
    // Only text is ever inserted, and read once. A clipboard without an owner, an owner that
    // offers no text or dies before it answers, gives no text: then nothing happens. The base
    // class is never asked, since this Qt fails on an offer that names no format at all.
    const QString text = source ? source->text() : QString();
    // An empty paste neither inserts anything nor emits a signal, so the banner stays as it was.
    if (text.isEmpty())
        return;
    QTextCursor cursor = textCursor();
    // The document counts one more character than its text (the final paragraph end).
    const qsizetype kept =
        document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
    // The line the paste joins is not measured: the paste's own lines are what grow long.
    const std::optional<QString> pasted =
        fittingPaste(text, maximumTextLength - std::max<qsizetype>(kept, 0));
    if (!pasted) {
        emit pasteRefused();
        return;
    }
    // Inserting through the cursor replaces the selection and emits textChanged, which runs
    // ImportThemeSheet::textEdited.
    cursor.insertText(*pasted);
    ensureCursorVisible();
    emit pasteAccepted();
}

// --- ImportThemePreview -------------------------------------------------------------------

ImportThemePreview::ImportThemePreview(TolviThemeManager &manager, QWidget *parent)
    : QWidget(parent), m_manager(manager)
{
    // The widget is fixed at 238 by 126, the enlarged mockup, so the layouts never stretch it.
    setFixedSize(sizeHint());
    connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void ImportThemePreview::setTheme(const std::optional<TolviThemeDefinition> &theme)
{
    // An unchanged theme skips the repaint; textEdited sets the theme on every keystroke.
    if (theme == m_theme)
        return;
    m_theme = theme;
    update();
}

void ImportThemePreview::paintEvent(QPaintEvent *)
{
    // Without a typed theme, the default preset is drawn and then greyed below.
    const TolviThemeDefinition &theme = m_theme ? *m_theme : TolviPresetThemes::defaultTheme();
    const ThemePreviewPalette palette(theme, m_manager);
    const qreal ratio = devicePixelRatioF();
    // The mockup is drawn into an image at device resolution so its pixels can be greyed before it
    // is shown. For example, at a ratio of 2 the image is 476 by 252.
    QImage drawing((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawing.fill(Qt::transparent);
    {
        QPainter painter(&drawing);
        painter.setRenderHint(QPainter::Antialiasing);
        // One scale maps the 170 by 90 mockup onto the whole device-resolution image.
        painter.scale(ratio * previewScale, ratio * previewScale);
        const QRectF area(QPointF(0, 0), mockupSize);
        QPainterPath clip;
        clip.addRoundedRect(area, boxRadius, boxRadius);
        // The clip keeps the mockup inside the rounded card, leaving the corners transparent.
        painter.setClipPath(clip);
        ThemeMockupPreview::paint(painter, area, palette);
        // Clipping is turned off so the border stroke is drawn in full rather than cut at the
        // clip's edge.
        painter.setClipping(false);
        painter.setPen(QPen(
            TolviTheme::Border::card.resolve(m_manager, m_manager.isDarkAppearance()).toQColor(),
            1));
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), boxRadius - 0.5,
                                boxRadius - 0.5);
    }
    QPainter painter(this);
    if (!m_theme) {
        // Fully desaturated, keeping the transparent corners.
        for (int y = 0; y < drawing.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(drawing.scanLine(y));
            for (int x = 0; x < drawing.width(); ++x) {
                const int grey = qGray(line[x]);
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
            }
        }
        // Half opacity applies only to the greyed default, making it look inactive.
        painter.setOpacity(0.5);
    }
    // Marking the image with the ratio makes drawImage place it at the widget's logical size of
    // 238 by 126.
    drawing.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(0, 0), drawing);
}

// --- ImportThemeSheet ---------------------------------------------------------------------

ImportThemeSheet::ImportThemeSheet(std::optional<TolviThemeDefinition> editingTheme,
                                   std::function<void()> onDismiss, Pasteboard &pasteboard,
                                   TolviThemeManager &manager, DefaultsStore &defaults,
                                   QWidget *parent)
    : QWidget(parent)
    , m_editingTheme(std::move(editingTheme))
    , m_onDismiss(std::move(onDismiss))
    , m_pasteboard(pasteboard)
    , m_manager(manager)
    , m_defaults(defaults)
{
    // The window is fixed at 680 by 440.
    setFixedSize(size);
    setAutoFillBackground(true);
    followThemedColor(this, QPalette::Window, TolviTheme::Background::window, manager);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *content = new QWidget(this);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    m_content->setSpacing(contentSpacing);
    root->addWidget(content, 1);

    auto *work = new QHBoxLayout;
    work->setSpacing(columnSpacing);
    m_content->addLayout(work, 1);

    auto *editorColumn = new QVBoxLayout;
    editorColumn->setSpacing(headingSpacing);
    editorColumn->addWidget(heading(QStringLiteral("Theme JSON"), manager, content));
    auto *editorBox = new OutlinedBox(manager, content);
    editorBox->setMinimumHeight(editorMinimumHeight);
    auto *editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(6, 6, 6, 6);
    m_editor = new ThemeJsonEditor(editorBox);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(monospaced(TolviTheme::FontSize::caption));
    m_editor->setPlaceholderText(QStringLiteral("Paste the LLM's response here…"));
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    m_editor->setTabChangesFocus(false);
    {
        QPalette palette = m_editor->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        m_editor->setPalette(palette);
    }
    followThemedColor(m_editor, QPalette::Text, TolviTheme::TextColor::primary, manager);
    followThemedColor(m_editor, QPalette::PlaceholderText, TolviTheme::TextColor::secondary,
                      manager);
    editorLayout->addWidget(m_editor);
    editorColumn->addWidget(editorBox, 1);
    work->addLayout(editorColumn, 1);

    auto *previewColumn = new QVBoxLayout;
    previewColumn->setSpacing(headingSpacing);
    previewColumn->addWidget(heading(QStringLiteral("Preview"), manager, content));
    auto *previewBox = new OutlinedBox(manager, content);
    previewBox->setFixedWidth(previewColumnWidth);
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(10, 10, 10, 10);
    previewLayout->setSpacing(12);
    previewLayout->addStretch(1);
    m_preview = new ImportThemePreview(manager, previewBox);
    previewLayout->addWidget(m_preview, 0, Qt::AlignHCenter);
    m_caption = new QLabel(previewBox);
    m_caption->setFont(TolviTheme::systemFont(TolviTheme::FontSize::caption));
    m_caption->setAlignment(Qt::AlignHCenter);
    followThemedColor(m_caption, QPalette::WindowText, TolviTheme::TextColor::secondary, manager);
    previewLayout->addWidget(m_caption);
    previewLayout->addStretch(1);
    previewColumn->addWidget(previewBox, 1);
    work->addLayout(previewColumn);

    // The primary button reads "Save" when a theme is being edited and "Import" otherwise. The
    // first callback dismisses the sheet and the second imports.
    m_footer = new TolviModalFooter(
        m_editingTheme ? QStringLiteral("Save") : QStringLiteral("Import"), true,
        [this] {
            if (m_onDismiss)
                m_onDismiss();
        },
        [this] { importTheme(); }, manager, this);
    root->addWidget(m_footer);

    // The banner goes into m_content at index 0, above the editor and preview columns.
    rebuildBanner();
    // The text is pre-filled before textChanged is connected, so filling it does not run
    // textEdited; the explicit call below computes the initial preview and button state once.
    if (m_editingTheme)
        m_editor->setPlainText(encodedJSON(*m_editingTheme));
    connect(m_editor, &QPlainTextEdit::textChanged, this, &ImportThemeSheet::textEdited);
    connect(m_editor, &ThemeJsonEditor::pasteRefused, this, &ImportThemeSheet::pasteRefused);
    connect(m_editor, &ThemeJsonEditor::pasteAccepted, this, &ImportThemeSheet::pasteAccepted);
    textEdited();
    // The caption names the appearance a theme lacks: it follows the desktop's.
    connect(&manager, &TolviThemeManager::changed, this,
            [this] { m_caption->setText(previewCaption()); });
}

ImportThemeSheet::~ImportThemeSheet() = default;

QString ImportThemeSheet::jsonText() const
{
    return m_editor->toPlainText();
}

void ImportThemeSheet::setJsonText(const QString &text)
{
    m_editor->setPlainText(text);
}

void ImportThemeSheet::textEdited()
{
    const QTextDocument &document = *m_editor->document();
    // The document counts one more character than its text (the final paragraph end).
    m_tooLargeToPreview = document.characterCount() - 1 > livePreviewLimit;
    bool blank = false;
    m_previewTheme.reset();
    if (m_tooLargeToPreview) {
        blank = isBlank(document);
    } else {
        const QString trimmed = m_editor->toPlainText().trimmed();
        blank = trimmed.isEmpty();
        if (!blank) {
            const auto decoded = TolviCustomThemeImport::fromJson(trimmed.toUtf8());
            // A decoded record with neither a light nor a dark colour set gives no preview, so
            // m_previewTheme always has at least one set.
            if (decoded && (decoded->light || decoded->dark))
                m_previewTheme = TolviThemeDefinition{QStringLiteral("preview"), decoded->name,
                                                      true, decoded->light, decoded->dark};
        }
    }
    // Only blank text disables the button. Text that does not decode can still be imported, so
    // that the importer's own message appears in the banner.
    m_footer->setSaveDisabled(blank);
    refreshPreview();
}

void ImportThemeSheet::pasteRefused()
{
    // Shown like a failed import: the text stays as it was, and so does the clipboard.
    m_errorMessage = tooLongMessage;
    rebuildBanner();
}

void ImportThemeSheet::pasteAccepted()
{
    // A paste that fits answers the refusal; an import's own message stays until the next
    // attempt.
    if (m_errorMessage != tooLongMessage)
        return;
    m_errorMessage.reset();
    rebuildBanner();
}

void ImportThemeSheet::refreshPreview()
{
    m_preview->setTheme(m_previewTheme);
    m_caption->setText(previewCaption());
}

QString ImportThemeSheet::previewCaption() const
{
    // The caption tells a text too large to decode apart from a text that has no theme in it.
    if (!m_previewTheme)
        return m_tooLargeToPreview ? QStringLiteral("Too large to preview")
                                   : QStringLiteral("No theme yet");
    QString name = m_previewTheme->name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Untitled theme");
    const auto needed = requiredAppearanceName(*m_previewTheme);
    if (!needed)
        return name;
    return name + QStringLiteral(" (needs ") + *needed + QStringLiteral(" Mode)");
}

std::optional<QString>
ImportThemeSheet::requiredAppearanceName(const TolviThemeDefinition &theme) const
{
    // For example, in dark appearance a theme with only a light set yields "Light", and the
    // caption reads "Name (needs Light Mode)". A theme with a set for the current appearance
    // yields nothing.
    const bool isDark = m_manager.isDarkAppearance();
    if (isDark ? theme.dark.has_value() : theme.light.has_value())
        return std::nullopt;
    return theme.dark ? QStringLiteral("Dark") : QStringLiteral("Light");
}

QString ImportThemeSheet::encodedJSON(const TolviThemeDefinition &theme)
{
    // Only the name and the two colour sets are encoded; the theme's id and its flag are left out
    // of the pre-fill.
    const TolviCustomThemeImport record{theme.name, theme.light, theme.dark};
    return QString::fromUtf8(QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented));
}

void ImportThemeSheet::copyPrompt()
{
    // The clipboard is cleared first, so the prompt is its only content, as a single string entry.
    m_pasteboard.clearContents();
    m_pasteboard.write({{PasteboardType::string, themeGenerationPromptForPresets().toUtf8()}});
    // The flag outlives the banner, so a usage hint rebuilt after an error still reads "Copied".
    // m_copyButton is null while the error banner is shown.
    m_didCopyPrompt = true;
    if (m_copyButton)
        m_copyButton->setText(QStringLiteral("Copied"));
}

void ImportThemeSheet::importTheme()
{
    // The error is cleared first, so a successful import leaves no message behind.
    m_errorMessage.reset();
    const QString text = jsonText();
    std::optional<TolviThemeDefinition> result;
    // Text that cannot be converted to UTF-8 faithfully, such as text with an unpaired surrogate,
    // is rejected before the manager sees it.
    if (!text.isValidUtf16()) {
        m_errorMessage = QStringLiteral("Couldn't read that as text.");
    } else {
        const QByteArray data = text.toUtf8();
        try {
            // When editing, the theme is updated in place; otherwise a new one is imported. Both
            // calls report failures by throwing, and the import error's own description is
            // preferred.
            result = m_editingTheme ? m_manager.updateCustomTheme(*m_editingTheme, data)
                                    : m_manager.importCustomTheme(data);
        } catch (const TolviCustomThemeImportError &error) {
            m_errorMessage = error.errorDescription();
        } catch (const std::exception &error) {
            m_errorMessage = QString::fromUtf8(error.what());
        }
    }
    // The banner is rebuilt on failure and on success alike, so a cleared message brings back the
    // usage hint.
    rebuildBanner();
    if (!result)
        return;
    // The new theme is selected before the sheet is dismissed.
    m_manager.select(*result);
    if (m_onDismiss)
        m_onDismiss();
}

void ImportThemeSheet::rebuildBanner()
{
    // The old banner leaves the layout at once and is deleted later. The copy button lived inside
    // it, so that pointer is cleared too.
    if (m_banner) {
        m_content->removeWidget(m_banner);
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
        m_copyButton = nullptr;
    }
    QWidget *parent = m_content->parentWidget();
    if (m_errorMessage) {
        // The label has no parent yet; it is passed to the banner as the banner's content.
        auto *message = new QLabel(*m_errorMessage);
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        message->setFont(TolviTheme::systemFont(TolviTheme::FontSize::caption));
        followThemedColor(message, QPalette::WindowText, TolviTheme::TextColor::primary, m_manager);
        // The error banner is created without a key, while the usage hint below uses
        // usageBannerKey together with m_defaults.
        m_banner = new TolviBanner(TolviBannerStyle::error, std::nullopt, message, m_defaults,
                                   m_manager, parent);
    } else {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto *instruction = new QLabel(usageText, row);
        instruction->setWordWrap(true);
        instruction->setFont(TolviTheme::systemFont(TolviTheme::FontSize::caption));
        followThemedColor(instruction, QPalette::WindowText, TolviTheme::TextColor::primary,
                          m_manager);
        layout->addWidget(instruction, 1, Qt::AlignTop);
        // The button never takes focus or becomes the default, so Return in the sheet does not
        // trigger a copy.
        m_copyButton = new TolviThemedButton(TolviThemedButton::Style::regular,
                                             m_didCopyPrompt ? QStringLiteral("Copied")
                                                             : QStringLiteral("Copy Prompt"),
                                             m_manager, row);
        m_copyButton->setFocusPolicy(Qt::NoFocus);
        m_copyButton->setAutoDefault(false);
        connect(m_copyButton, &QPushButton::clicked, this, &ImportThemeSheet::copyPrompt);
        layout->addWidget(m_copyButton, 0, Qt::AlignTop);
        m_banner = new TolviBanner(TolviBannerStyle::info, usageBannerKey, row, m_defaults,
                                   m_manager, parent);
    }
    // Index 0 keeps the banner above the two columns, whichever banner was just built.
    m_content->insertWidget(0, m_banner);
    // A closed usage hint stays hidden; anything else shows in an already visible sheet.
    if (!m_banner->isDismissed())
        m_banner->show();
}

} // namespace tolvi
