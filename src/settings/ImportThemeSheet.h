#pragma once

#include "DesignSystem/TolviThemeDefinition.h"

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMimeData;
class QPushButton;
class QVBoxLayout;

namespace tolvi {

class DefaultsStore;
class Pasteboard;
class TolviBanner;
class TolviModalFooter;
class TolviThemeManager;
class ImportThemePreview;

// The JSON editor of the import window. A pasted object written on one long line (minified
// JSON) is inserted indented, one member per line: the editor lays out a whole line again at
// every key press, which for tens of kilobytes on one line costs more than a frame. The
// importer reads the indented text exactly as it reads the original.
//
// The editor lays its text out on the GUI thread, a whole line at a time: a paste of megabytes,
// or a line of a hundred thousand characters, would hold the program for seconds to minutes
// (no copy recorded, no shortcut answered). A paste that would leave the editor with more
// than `maximumTextLength` characters, or with a line longer than `maximumLineLength`, is
// refused whole: the editor keeps its text, the clipboard keeps the paste, and pasteRefused()
// lets the window say why. Theme JSON is a few kilobytes.
class ThemeJsonEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr qsizetype longLine = 2000;
    static constexpr qsizetype maximumTextLength = 256 * 1024;
    static constexpr qsizetype maximumLineLength = 4000;
    using QPlainTextEdit::QPlainTextEdit;

    // The text a paste of `text` inserts.
    static QString pastedText(const QString &text);
    // The text a paste of `text` inserts when at most `room` characters may go in, or none
    // when the paste is refused. A text beyond the room is refused without being read.
    static std::optional<QString> fittingPaste(const QString &text, qsizetype room);

signals:
    void pasteRefused();
    void pasteAccepted();

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};

// The content of the theme import window: a usage hint with the button that copies the
// generation prompt (or the message of the last failed import), a JSON editor, a live
// preview of the theme being typed, and Cancel with Import (or Save, when editing).
//
// The preview is decoded with the importer's own reader at every edit; it accepts what the
// importer reads and leaves the checks (a name, valid colours) to the import itself, which
// reports them with its own sentences.
class ImportThemeSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize size{680, 440};
    static inline const QString usageBannerKey = QStringLiteral("tolvi.banner.importTheme.usage");
    // Text longer than this is not decoded at every edit: the preview would cost more than a
    // frame. Theme JSON is a few kilobytes; the import itself still reads any length.
    static constexpr qsizetype livePreviewLimit = 256 * 1024;
    // Shown when the editor refuses a paste as too long.
    static inline const QString tooLongMessage = QStringLiteral(
        "That's too long for a theme's JSON: paste at most 256 KB, with no line longer than "
        "4,000 characters.");

    ImportThemeSheet(std::optional<TolviThemeDefinition> editingTheme,
                     std::function<void()> onDismiss, Pasteboard &pasteboard,
                     TolviThemeManager &manager, DefaultsStore &defaults,
                     QWidget *parent = nullptr);
    ~ImportThemeSheet() override;

    const std::optional<TolviThemeDefinition> &editingTheme() const { return m_editingTheme; }
    QString jsonText() const;
    void setJsonText(const QString &text);
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool didCopyPrompt() const { return m_didCopyPrompt; }

    // The theme the editor's text describes: the importer's reading of the trimmed text with
    // at least one colour set, under the id "preview"; nothing otherwise, and nothing for text
    // beyond the live-preview limit.
    std::optional<TolviThemeDefinition> previewTheme() const { return m_previewTheme; }
    QString previewCaption() const;
    // "Dark" or "Light" when the theme cannot be shown in the appearance of the moment.
    std::optional<QString> requiredAppearanceName(const TolviThemeDefinition &theme) const;
    // The editor's pre-fill for an imported theme: its name and colour sets as indented JSON
    // with sorted keys.
    static QString encodedJSON(const TolviThemeDefinition &theme);

    // Puts the generation prompt on the clipboard as an ordinary copy: the history records
    // it like a copy from any other program.
    void copyPrompt();
    // Imports (or saves the edited theme) from the text as typed, selects the result and
    // closes; on failure shows the importer's message and keeps the text.
    void importTheme();

    QPlainTextEdit *editor() const { return m_editor; }
    TolviModalFooter *footer() const { return m_footer; }
    TolviBanner *banner() const { return m_banner; }
    // Present while the usage hint is shown.
    QPushButton *copyPromptButton() const { return m_copyButton; }
    ImportThemePreview *preview() const { return m_preview; }
    QLabel *captionLabel() const { return m_caption; }

private:
    void textEdited();
    void pasteRefused();
    void pasteAccepted();
    void rebuildBanner();
    void refreshPreview();

    std::optional<TolviThemeDefinition> m_editingTheme;
    std::function<void()> m_onDismiss;
    Pasteboard &m_pasteboard;
    TolviThemeManager &m_manager;
    DefaultsStore &m_defaults;

    std::optional<QString> m_errorMessage;
    bool m_didCopyPrompt = false;
    std::optional<TolviThemeDefinition> m_previewTheme;
    bool m_tooLargeToPreview = false;

    QVBoxLayout *m_content = nullptr;
    TolviBanner *m_banner = nullptr;
    QPushButton *m_copyButton = nullptr;
    ThemeJsonEditor *m_editor = nullptr;
    ImportThemePreview *m_preview = nullptr;
    QLabel *m_caption = nullptr;
    TolviModalFooter *m_footer = nullptr;
};

// The preview card's drawing: the miniature panel in the typed theme's colours, enlarged by
// 1.4, or the default theme's in grey at half opacity while there is no theme to show.
class ImportThemePreview : public QWidget
{
    Q_OBJECT
public:
    explicit ImportThemePreview(TolviThemeManager &manager, QWidget *parent = nullptr);

    void setTheme(const std::optional<TolviThemeDefinition> &theme);
    bool isGreyedOut() const { return !m_theme; }
    QSize sizeHint() const override { return {238, 126}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TolviThemeManager &m_manager;
    std::optional<TolviThemeDefinition> m_theme;
};

} // namespace tolvi
