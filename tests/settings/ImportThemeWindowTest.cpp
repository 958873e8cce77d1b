/*
 * Drives the import-theme window through its sheet: typed or pasted JSON is previewed, then
 * imported or edited into the theme manager. The `ImportWindow` fixture shows the window, either
 * blank or prefilled with a theme to edit, and returns the sheet made for that showing. Tests
 * compare the sheet's caption, save state, preview and error banner with the importer's own error
 * messages. They also check that the window object and native window are reused across showings,
 * that the dismissed hint stays dismissed, and that the size bounds keep huge pastes from stalling
 * the GUI thread. `Gallery` saves screenshots of each state in every look.
 */
#include "DesignSystem/TolviBanner.h"
#include "DesignSystem/TolviCustomThemeImporter.h"
#include "DesignSystem/TolviModalFooter.h"
#include "ThemesFixture.h"
#include "settings/ImportThemeSheet.h"
#include "settings/ThemeGenerationPrompt.h"
#include "support/GuiTurnMeter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <iostream>

namespace tolvi {
namespace {

using test::galleryLooks;

// A complete theme with both light and dark colour sets; it is the valid input named "Harbour"
// throughout.
const char *fullTheme = R"({
  "name": "Harbour",
  "light": {"backgroundWindow": "#F3F6F9", "backgroundCard": "#E6ECF2", "borderCard": "#C5D0DB",
            "textPrimary": "#1D2B38", "textSecondary": "#5A6B7B", "accent": "#1F6FB2",
            "categoryLink": "#C0392B", "categoryImage": "#27AE60"},
  "dark": {"backgroundWindow": "#101820", "backgroundCard": "#18232E", "borderCard": "#2A3A4A",
           "textPrimary": "#E6EDF3", "textSecondary": "#9AAABB", "accent": "#4EA1E6",
           "categoryLink": "#FF7B6B", "categoryImage": "#5BD48A"}
})";

class ImportWindow : public test::ThemesTest
{
protected:
    // Passing a theme opens the window in edit mode; `std::nullopt` opens a blank import. The
    // event pass lets the showing finish before the sheet is used.
    ImportThemeSheet *open(const std::optional<TolviThemeDefinition> &editing = std::nullopt)
    {
        importWindow->show(editing);
        QCoreApplication::processEvents();
        return importWindow->sheet();
    }
    // The error or hint text is the first label inside the banner, or empty when the banner has
    // none.
    static QString bannerText(ImportThemeSheet *sheet)
    {
        const auto labels = sheet->banner()->findChildren<QLabel *>();
        return labels.isEmpty() ? QString() : labels.first()->text();
    }
};

QString importError(const TolviCustomThemeImportError &error)
{
    return error.errorDescription();
}

TEST_F(ImportWindow, PreviewsAndImportsWhatTheImporterReadsWithItsOwnMessages)
{
    // `dark` chooses the appearance while the case runs. `previews` and `caption` describe the
    // live preview, and `importDisabled` says whether save is greyed out, in which case nothing is
    // clicked.
    struct Case
    {
        const char *name;
        QString text;
        bool dark;
        bool previews;
        QString caption;
        bool importDisabled;
        QString error; // empty: the import succeeds
    };
    // Wrong value types, a missing name and text that is no object all report this same
    // invalid-JSON message.
    const QString invalidJSON = importError(TolviCustomThemeImportError::invalidJSON());
    // Only empty or whitespace-only text disables saving. The caption trims the name and adds
    // "(needs Dark Mode)" or "(needs Light Mode)" when the current appearance lacks that colour
    // set. The bad-hex message lists the offending keys, here textPrimary before accent.
    const Case cases[] = {
        {"empty", QString(), false, false, QStringLiteral("No theme yet"), true, {}},
        {"white space",
         QStringLiteral("  \n\t \n"),
         false,
         false,
         QStringLiteral("No theme yet"),
         true,
         {}},
        {"not JSON", QStringLiteral("Here is your theme: {"), false, false,
         QStringLiteral("No theme yet"), false, invalidJSON},
        {"an array", QStringLiteral("[1, 2]"), false, false, QStringLiteral("No theme yet"), false,
         invalidJSON},
        {"wrong type of colour", QStringLiteral(R"({"name":"A","light":{"accent":12}})"), false,
         false, QStringLiteral("No theme yet"), false, invalidJSON},
        {"wrong type of name", QStringLiteral(R"({"name":7,"light":{}})"), false, false,
         QStringLiteral("No theme yet"), false, invalidJSON},
        {"missing name", QStringLiteral(R"({"light":{"accent":"#112233"}})"), false, false,
         QStringLiteral("No theme yet"), false, invalidJSON},
        {"empty name, dark only, in light", QStringLiteral(R"({"name":"","dark":{}})"), false, true,
         QStringLiteral("Untitled theme (needs Dark Mode)"), false,
         importError(TolviCustomThemeImportError::missingName())},
        {"no colour set", QStringLiteral(R"({"name":"A"})"), false, false,
         QStringLiteral("No theme yet"), false,
         importError(TolviCustomThemeImportError::noVariants())},
        {"bad hex",
         QStringLiteral(R"({"name":"A","light":{"accent":"#12345","textPrimary":"blue"}})"), false,
         true, QStringLiteral("A"), false,
         QStringLiteral(
             "Invalid hex color in \"light\": textPrimary, accent. Colors must be #RRGGBB or "
             "#RRGGBBAA.")},
        {"light only, in dark",
         QStringLiteral(R"({"name":"  Paper  ","light":{"accent":"#112233"}})"),
         true,
         true,
         QStringLiteral("Paper (needs Light Mode)"),
         false,
         {}},
        {"dark only, in dark",
         QStringLiteral(R"({"name":"Nordish","dark":{"accent":"#88C0D0"}})"),
         true,
         true,
         QStringLiteral("Nordish"),
         false,
         {}},
        {"full theme",
         QString::fromUtf8(fullTheme),
         false,
         true,
         QStringLiteral("Harbour"),
         false,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The event pass lets the appearance change reach the manager before the sheet is opened.
        appearance.setDark(c.dark);
        QCoreApplication::processEvents();
        ImportThemeSheet *sheet = open();
        // One real keystroke comes before `setPlainText`, which then replaces the whole text; the
        // preview checks below run on the replaced text.
        QTest::keyClicks(sheet->editor(), c.text.left(1));
        sheet->editor()->setPlainText(c.text);
        EXPECT_EQ(sheet->previewTheme().has_value(), c.previews);
        EXPECT_EQ(sheet->preview()->isGreyedOut(), !c.previews);
        EXPECT_EQ(sheet->previewCaption(), c.caption);
        EXPECT_EQ(sheet->captionLabel()->text(), c.caption);
        EXPECT_EQ(sheet->footer()->isSaveDisabled(), c.importDisabled);
        if (c.importDisabled)
            continue;
        const qsizetype before = manager->customThemes().size();
        QTest::mouseClick(sheet->footer()->saveButton(), Qt::LeftButton);
        // On success there is no error, exactly one more custom theme, its id is stored as the
        // selection, and the window hides.
        if (c.error.isEmpty()) {
            EXPECT_EQ(sheet->errorMessage(), std::nullopt);
            ASSERT_EQ(manager->customThemes().size(), before + 1);
            // Selected; shown unless the appearance lacks its colour set.
            EXPECT_EQ(defaults.stringIfString(TolviThemeManager::selectedThemeIDKey),
                      manager->customThemes().last().id);
            EXPECT_FALSE(importWindow->window()->isVisible());
        } else {
            EXPECT_EQ(sheet->errorMessage(), c.error);
            EXPECT_EQ(sheet->banner()->style(), TolviBannerStyle::error);
            EXPECT_EQ(bannerText(sheet), c.error);
            EXPECT_EQ(manager->customThemes().size(), before);
            EXPECT_EQ(sheet->jsonText(), c.text);
            EXPECT_TRUE(importWindow->window()->isVisible());
        }
    }
}

TEST_F(ImportWindow, ARetryClearsTheMessageAndShowsOnlyItsOwnOutcome)
{
    ImportThemeSheet *sheet = open();
    sheet->setJsonText(QStringLiteral(R"({"name":"A"})"));
    // After this failed import the sheet offers no copy-prompt button.
    sheet->importTheme();
    EXPECT_EQ(sheet->errorMessage(), importError(TolviCustomThemeImportError::noVariants()));
    EXPECT_EQ(sheet->copyPromptButton(), nullptr);

    // Each retry replaces the previous message with its own outcome rather than stacking them.
    sheet->setJsonText(QStringLiteral(R"({"name":"","light":{}})"));
    sheet->importTheme();
    EXPECT_EQ(sheet->errorMessage(), importError(TolviCustomThemeImportError::missingName()));
    EXPECT_EQ(bannerText(sheet), importError(TolviCustomThemeImportError::missingName()));

    sheet->setJsonText(QStringLiteral(R"({"name":"B","light":{}})"));
    sheet->importTheme();
    // A successful retry clears the message entirely and makes the new theme current.
    EXPECT_EQ(sheet->errorMessage(), std::nullopt);
    EXPECT_EQ(manager->current().name, QStringLiteral("B"));
}

TEST_F(ImportWindow, EditingPrefillsSortedIndentedJsonAndSavingKeepsTheThemeInPlace)
{
    const TolviThemeDefinition harbour = importTheme(fullTheme);
    importTheme(R"({"name":"Later","light":{}})");
    // Harbour was imported before "Later", so it is first in the list; saving it must keep it
    // first.
    ImportThemeSheet *sheet = open(harbour);
    EXPECT_EQ(importWindow->window()->windowTitle(), QStringLiteral("Edit Theme"));
    EXPECT_EQ(sheet->footer()->saveButton()->text(), QStringLiteral("Save"));
    const QString prefill = sheet->jsonText();
    // The prefill is exactly `encodedJSON`: keys sorted, so "dark" precedes "light" precedes
    // "name", spread over many lines, and without the texts "custom." or "useVibrancy".
    EXPECT_EQ(prefill, ImportThemeSheet::encodedJSON(harbour));
    EXPECT_LT(prefill.indexOf(QStringLiteral("\"dark\"")),
              prefill.indexOf(QStringLiteral("\"light\"")));
    EXPECT_LT(prefill.indexOf(QStringLiteral("\"light\"")),
              prefill.indexOf(QStringLiteral("\"name\"")));
    EXPECT_GT(prefill.count(u'\n'), 10);
    EXPECT_FALSE(prefill.contains(QStringLiteral("custom.")));
    EXPECT_FALSE(prefill.contains(QStringLiteral("useVibrancy")));

    // Saved unchanged, the theme is the same one, in the same place, now selected.
    QTest::mouseClick(sheet->footer()->saveButton(), Qt::LeftButton);
    ASSERT_EQ(manager->customThemes().size(), 2);
    // Saving unchanged JSON leaves the stored definition equal to the original, in its original
    // position.
    EXPECT_EQ(manager->customThemes().first(), harbour);
    EXPECT_EQ(manager->current().id, harbour.id);
    EXPECT_FALSE(importWindow->window()->isVisible());

    // A renamed edit keeps the id.
    sheet = open(harbour);
    // Only the name changes, from Harbour to Quay; the edited theme keeps its id and position.
    sheet->setJsonText(
        sheet->jsonText().replace(QStringLiteral("Harbour"), QStringLiteral("Quay")));
    sheet->importTheme();
    EXPECT_EQ(manager->customThemes().first().id, harbour.id);
    EXPECT_EQ(manager->customThemes().first().name, QStringLiteral("Quay"));
}

TEST_F(ImportWindow, CopyPromptPutsThePromptOnTheClipboardAsPlainText)
{
    ImportThemeSheet *sheet = open();
    ASSERT_NE(sheet->copyPromptButton(), nullptr);
    EXPECT_EQ(sheet->copyPromptButton()->text(), QStringLiteral("Copy Prompt"));
    // Something older is put on the pasteboard first, so the copy must replace it and raise the
    // change count.
    pasteboard.copyText(QStringLiteral("something older"));
    const qint64 before = pasteboard.changeCount();
    QTest::mouseClick(sheet->copyPromptButton(), Qt::LeftButton);
    EXPECT_EQ(pasteboard.string(PasteboardType::string), themeGenerationPromptForPresets());
    // The prompt is written as plain text only, with no other pasteboard types alongside it.
    EXPECT_EQ(pasteboard.types(), QStringList{PasteboardType::string});
    EXPECT_GT(pasteboard.changeCount(), before);
    EXPECT_TRUE(sheet->didCopyPrompt());
    EXPECT_EQ(sheet->copyPromptButton()->text(), QStringLiteral("Copied"));
}

TEST_F(ImportWindow, EachShowStartsAFreshSheetInTheSameWindow)
{
    ImportThemeSheet *sheet = open();
    // The first showing is left dirty (prompt copied, bad JSON, an error) so the second showing
    // can prove that all of it was reset.
    sheet->copyPrompt();
    sheet->setJsonText(QStringLiteral("{"));
    sheet->importTheme();
    QWidget *window = importWindow->window();
    window->move(123, 77);
    const QPoint where = window->pos();
    // `winId` forces a native window to exist, which makes the later `internalWinId` comparisons
    // meaningful.
    const WId native = window->winId();
    window->close();
    // Closing only hid it: the native window is the same one.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->internalWinId(), native);

    // Reopening gives a fresh sheet in the same window at the same position and native id, with
    // the import title, empty text, no error, an uncopied prompt and the 680 by 440 size.
    sheet = open();
    EXPECT_EQ(importWindow->window(), window);
    EXPECT_EQ(window->internalWinId(), native);
    EXPECT_EQ(window->pos(), where);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Import Theme"));
    EXPECT_EQ(sheet->jsonText(), QString());
    EXPECT_EQ(sheet->errorMessage(), std::nullopt);
    EXPECT_FALSE(sheet->didCopyPrompt());
    EXPECT_EQ(sheet->copyPromptButton()->text(), QStringLiteral("Copy Prompt"));
    EXPECT_EQ(window->size(), QSize(680, 440));
}

TEST_F(ImportWindow, ADismissedUsageHintStaysAwayButErrorsStillShow)
{
    ImportThemeSheet *sheet = open();
    ASSERT_TRUE(sheet->banner()->isVisible());
    sheet->banner()->dismiss();
    // Dismissing the hint stores true under `usageBannerKey`, so later showings start with it
    // dismissed.
    EXPECT_TRUE(defaults.boolValue(ImportThemeSheet::usageBannerKey));

    sheet = open();
    EXPECT_TRUE(sheet->banner()->isDismissed());
    EXPECT_FALSE(sheet->banner()->isVisible());
    // With the hint dismissed, the copy-prompt button is hidden too, yet an import error still
    // brings the banner back in error style.
    EXPECT_FALSE(sheet->copyPromptButton()->isVisible());
    sheet->setJsonText(QStringLiteral("nope"));
    sheet->importTheme();
    EXPECT_EQ(sheet->banner()->style(), TolviBannerStyle::error);
    EXPECT_TRUE(sheet->banner()->isVisible());
}

TEST_F(ImportWindow, EscapeClosesTheWindowWhileItIsActive)
{
    open();
    QWidget *window = importWindow->window();
    // Escape closes the window only while it is active, so the test activates it and waits before
    // sending the key.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(importWindow->sheet()->editor(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ImportWindow, HugePastesAreNotPreviewedOnEveryEditYetImportReportsThem)
{
    ImportThemeSheet *sheet = open();
    // A theme with a large extra member: valid, but beyond what is decoded per keystroke.
    QJsonObject big = QJsonDocument::fromJson(fullTheme).object();
    // A notes field of `livePreviewLimit` characters pushes the whole text past the live preview
    // limit while leaving it a valid theme.
    big.insert(QStringLiteral("notes"), QString(ImportThemeSheet::livePreviewLimit, u'x'));
    sheet->setJsonText(QString::fromUtf8(QJsonDocument(big).toJson()));
    EXPECT_EQ(sheet->previewTheme(), std::nullopt);
    EXPECT_EQ(sheet->previewCaption(), QStringLiteral("Too large to preview"));
    EXPECT_FALSE(sheet->footer()->isSaveDisabled());
    // Import still decodes text that was too large to preview, and the theme becomes current.
    sheet->importTheme();
    EXPECT_EQ(manager->current().name, QStringLiteral("Harbour"));

    // Megabytes of pasted text that is no theme: an error, and the text is kept.
    sheet = open();
    QString junk;
    // Appends numbered log lines until the text holds at least 4 Mi UTF-16 characters.
    for (int i = 0; junk.size() < 4 * 1024 * 1024; ++i)
        junk += QStringLiteral("line %1 of a log that was pasted by mistake\n").arg(i);
    sheet->setJsonText(junk);
    EXPECT_FALSE(sheet->footer()->isSaveDisabled());
    sheet->importTheme();
    EXPECT_EQ(sheet->errorMessage(), importError(TolviCustomThemeImportError::invalidJSON()));
    // The failed import keeps every character of the pasted text in the editor.
    EXPECT_EQ(sheet->jsonText().size(), junk.size());

    // Whitespace beyond the preview limit is still recognised as empty, so saving stays disabled.
    sheet->setJsonText(QString(ImportThemeSheet::livePreviewLimit + 10, u' '));
    EXPECT_TRUE(sheet->footer()->isSaveDisabled());
}

TEST_F(ImportWindow, AMinifiedThemePastedOnOneLongLineIsIndented)
{
    // A 3000-character notes field makes the one-line, compact form long enough to be reformatted.
    QJsonObject big = QJsonDocument::fromJson(fullTheme).object();
    big.insert(QStringLiteral("notes"), QString(3000, u'n'));
    const QString minified = QString::fromUtf8(QJsonDocument(big).toJson(QJsonDocument::Compact));
    struct Case
    {
        const char *name;
        QString pasted;
        bool reformatted;
    };
    // Only a long object on a single line is indented. Short text, non-objects, arrays and text
    // already spread over lines are left exactly as pasted.
    const Case cases[] = {
        {"long one-line object", minified, true},
        {"short one-line object", QStringLiteral(R"({"name":"A","light":{}})"), false},
        {"long one-line text", QString(3000, u'x'), false},
        {"long one-line array", QStringLiteral("[") + QString(3000, u'1') + QStringLiteral("]"),
         false},
        {"long object over lines", QString::fromUtf8(QJsonDocument(big).toJson()), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImportThemeSheet *sheet = open();
        // The text goes through the system clipboard and the editor's own `paste`, so the paste
        // handling runs rather than `setJsonText`.
        QGuiApplication::clipboard()->setText(c.pasted);
        sheet->editor()->paste();
        if (!c.reformatted) {
            EXPECT_EQ(sheet->jsonText(), c.pasted);
            continue;
        }
        EXPECT_GT(sheet->jsonText().count(u'\n'), 10);
        // The indented text must decode to the same document as before, so only whitespace
        // changed.
        EXPECT_EQ(QJsonDocument::fromJson(sheet->jsonText().toUtf8()), QJsonDocument(big));
        EXPECT_EQ(sheet->previewCaption(), QStringLiteral("Harbour"));
    }
}

// The editor lays text out on the GUI thread: what it would take whole could hold the
// program for minutes, so a paste beyond its bounds is refused with a message and the text
// stays as it was. The longest turn of the event loop is reported for each paste.
TEST_F(ImportWindow, APasteTooLongToLayOutIsRefusedAndKeepsTheText)
{
    // Builds exactly `total` characters in lines of `lineLength` that each end with a newline. For
    // total 10 and lineLength 4 it makes "aaa\n", "aaa\n" and then, with 2 left, "a\n".
    const auto lines = [](qsizetype total, qsizetype lineLength) {
        QString text;
        text.reserve(total);
        while (text.size() < total) {
            text.append(QString(std::min(lineLength, total - text.size()) - 1, u'a'));
            text.append(u'\n');
        }
        return text;
    };
    const qsizetype limit = ThemeJsonEditor::maximumTextLength;
    const qsizetype longest = ThemeJsonEditor::maximumLineLength;
    struct Case
    {
        const char *name;
        QString before; // in the editor, selected whole when `replace`
        bool replace;
        QString pasted;
        bool accepted;
    };
    // The bounds are checked from both sides. One line of `longest` characters is accepted and one
    // more is refused, while `limit` characters in short lines fit. After the 2 characters of
    // "{\n", `limit - 2` more fit exactly and `limit - 1` is refused. Replacing a selection of 100
    // characters frees their room, so `limit` fits again.
    const Case cases[] = {
        {"10 MB on one line", {}, false, QString(10 * 1024 * 1024, u'x'), false},
        {"10 MB in short lines", {}, false, lines(10 * 1024 * 1024, 80), false},
        {"one line just too long", {}, false, QString(longest + 1, u'x'), false},
        {"one line at the bound", {}, false, QString(longest, u'x'), true},
        {"short lines up to the bound", {}, false, lines(limit, 80), true},
        {"short lines filling what is left", QStringLiteral("{\n"), false, lines(limit - 2, 80),
         true},
        {"short lines beyond what is left", QStringLiteral("{\n"), false, lines(limit - 1, 80),
         false},
        {"replacing a selection frees its room", QString(100, u'a'), true, lines(limit, 80), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImportThemeSheet *sheet = open();
        sheet->setJsonText(c.before);
        // Selecting the existing text makes the paste replace it, so its length does not count
        // against the limit.
        if (c.replace)
            sheet->editor()->selectAll();
        QGuiApplication::clipboard()->setText(c.pasted);
        test::GuiTurnMeter meter;
        // Runs pending events first, so the meter measures only the turns caused by the paste.
        test::GuiTurnMeter::runLoop(20);
        meter.restart();
        bool pasted = false;
        // Pasting from a zero-delay timer puts it inside a measured event-loop turn. The loop then
        // runs until the paste is done or 5000 ms have passed.
        QTimer::singleShot(0, sheet->editor(), [&] {
            sheet->editor()->paste();
            pasted = true;
        });
        test::GuiTurnMeter::runLoop(5000, [&] { return pasted; });
        // The frames that follow: layout and painting of what went in.
        importWindow->window()->repaint();
        test::GuiTurnMeter::runLoop(50);
        // The turn times are reported for reading only; nothing asserts on them.
        std::cout << "[ turn     ] paste " << c.name
                  << ", longest GUI-thread turn (wall / CPU): " << meter.longestTurnMs() << " / "
                  << meter.longestTurnCpuMs() << " ms\n";
        ASSERT_TRUE(pasted);
        if (c.accepted) {
            // An accepted paste adds its full length to what was there, or replaces everything
            // when the text was selected.
            EXPECT_EQ(sheet->jsonText().size(),
                      (c.replace ? 0 : c.before.size()) + c.pasted.size());
            EXPECT_FALSE(sheet->errorMessage());
        } else {
            // A refused paste leaves the editor exactly as it was and shows `tooLongMessage` both
            // as the error and in the banner.
            EXPECT_EQ(sheet->jsonText(), c.before);
            EXPECT_EQ(sheet->errorMessage(), ImportThemeSheet::tooLongMessage);
            EXPECT_EQ(bannerText(sheet), ImportThemeSheet::tooLongMessage);
            // Nothing is lost: the clipboard still holds what was refused.
            EXPECT_EQ(QGuiApplication::clipboard()->text().size(), c.pasted.size());
        }
    }

    // A paste that fits after a refusal takes the message away.
    ImportThemeSheet *sheet = open();
    // One character over the line bound is refused; the valid theme pasted next fits, clears the
    // message and previews as Harbour.
    QGuiApplication::clipboard()->setText(QString(longest + 1, u'x'));
    sheet->editor()->paste();
    ASSERT_EQ(sheet->errorMessage(), ImportThemeSheet::tooLongMessage);
    QGuiApplication::clipboard()->setText(QString::fromUtf8(fullTheme));
    sheet->editor()->paste();
    EXPECT_FALSE(sheet->errorMessage());
    EXPECT_EQ(sheet->previewCaption(), QStringLiteral("Harbour"));
}

TEST_F(ImportWindow, Gallery)
{
    // Each look saves three screenshots, of the empty, valid and error states, and the window must
    // keep `ImportThemeSheet::size` throughout.
    for (const auto &look : galleryLooks) {
        use(look);
        SCOPED_TRACE(look.tag().toStdString());
        ImportThemeSheet *sheet = open();
        test::saveToGallery(importWindow->window()->grab(),
                            QStringLiteral("import-theme-empty-%1").arg(look.tag()));
        EXPECT_FALSE(sheet->previewTheme().has_value());
        sheet->setJsonText(QString::fromUtf8(fullTheme));
        test::saveToGallery(importWindow->window()->grab(),
                            QStringLiteral("import-theme-valid-%1").arg(look.tag()));
        EXPECT_TRUE(sheet->previewTheme().has_value());
        EXPECT_FALSE(sheet->preview()->isGreyedOut());
        // Five hex digits make an invalid colour, so the import fails and the error state can be
        // captured.
        sheet->setJsonText(QStringLiteral(R"({"name":"Harbour","light":{"accent":"#12345"}})"));
        sheet->importTheme();
        QCoreApplication::processEvents();
        test::saveToGallery(importWindow->window()->grab(),
                            QStringLiteral("import-theme-error-%1").arg(look.tag()));
        EXPECT_TRUE(sheet->errorMessage().has_value());
        EXPECT_EQ(importWindow->window()->size(), ImportThemeSheet::size);
    }
}

} // namespace
} // namespace tolvi
