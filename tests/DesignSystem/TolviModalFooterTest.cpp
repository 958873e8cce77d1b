/*
 * Checks the themed modal footer: the save button's accent fill and title contrast, the cancel
 * button's themed colours and focus policy, the Return and Escape keys, and the row's layout
 * metrics. makeSheet builds a window whose layout pushes the footer to the bottom under a stretch
 * and connects its cancel and save callbacks to counters. activate() then shows the window and
 * waits until it is active, which the keyboard test needs before it sends keys. Colours are
 * compared through centreOf, a pixel sampled from a grabbed button.
 */
#include "DesignSystem/TolviModalFooter.h"
#include "ThemedWidgetFixture.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace tolvi {
namespace {

using test::galleryLooks;

class ModalFooter : public test::ThemedWidgetTest
{
protected:
    // A sheet with the footer at its bottom, as the theme import sheet has it.
    TolviModalFooter *makeSheet(bool saveDisabled)
    {
        // Reassigning the unique_ptr destroys the previous sheet, so loops over looks do not pile
        // up windows.
        sheet = test::makeHost(themed(TolviTheme::Background::window, manager->isDarkAppearance()));
        auto *layout = new QVBoxLayout(sheet.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The stretch above takes the spare height, so the footer keeps its own height at the
        // bottom of the 120-px window.
        layout->addStretch(1);
        // The lambdas capture this and only count calls; the second argument sets whether save
        // starts disabled.
        auto *footer = new TolviModalFooter(
            QStringLiteral("Import"), saveDisabled, [this] { ++cancels; }, [this] { ++saves; },
            *manager);
        layout->addWidget(footer);
        sheet->resize(420, 120);
        return footer;
    }

    void activate()
    {
        sheet->show();
        sheet->activateWindow();
        // A fatal assertion in a helper returns only from the helper, not from the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    }

    std::unique_ptr<QWidget> sheet;
    int saves = 0;
    int cancels = 0;
};

// height() / 2 picks the middle row; for a 28-px button that is row 14.
QColor centreOf(QWidget &button)
{
    // Just inside the left end, clear of the title's glyphs.
    return button.grab().toImage().pixelColor(4, button.height() / 2);
}

TEST_F(ModalFooter, SaveIsFilledWithTheThemeAccentInEveryLook)
{
    for (const auto &look : galleryLooks) {
        SCOPED_TRACE(look.tag().toStdString());
        use(look);
        TolviModalFooter *footer = makeSheet(false);
        // Showing the sheet lays out the footer, so the grab and the height check see real
        // geometry.
        sheet->show();
        test::saveToGallery(footer->grab(), QStringLiteral("modal-footer-") + look.tag());
        // 60 px of row plus 1 px of separator line above it.
        EXPECT_EQ(footer->height(), 60 + 1); // the row under the separator line
        EXPECT_TRUE(test::near(centreOf(*footer->saveButton()), manager->effectiveAccentColor()));
        // Cancel is drawn in the theme too, with its neighbour's height, not in the
        // application palette's colours and metrics.
        TolviThemedButton &cancel = *footer->cancelButton();
        // Cancel's sampled pixel matches its own themed fill, and that fill must differ from the
        // application palette's button colour.
        EXPECT_TRUE(test::near(centreOf(cancel), cancel.fillColor()));
        EXPECT_FALSE(
            test::near(cancel.fillColor(), QApplication::palette().color(QPalette::Button)));
        EXPECT_EQ(cancel.titleColor(), TolviThemedColor{TolviThemedColor::Token::textPrimary}
                                           .resolve(*manager, manager->isDarkAppearance())
                                           .toQColor());
        EXPECT_EQ(cancel.height(), footer->saveButton()->height());
        // Neither button takes Tab focus. The keyboard works through Return and Escape sent to the
        // window, as the keyboard test below checks.
        EXPECT_FALSE(footer->saveButton()->focusPolicy() & Qt::TabFocus);
        EXPECT_EQ(footer->cancelButton()->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(ModalFooter, TitleIsBlackOnALightAccentAndWhiteOnADarkOne)
{
    // A light accent must take a black title and a dark accent a white one.
    const struct
    {
        const char *accent;
        QColor title;
    } cases[] = {{"#FFF3A0", Qt::black}, {"#1A2B6D", Qt::white}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.accent);
        // The imported theme defines only an accent in its light set; once it is selected, that
        // accent becomes the save button's fill, as the last check confirms.
        const TolviThemeDefinition theme = manager->importCustomTheme(
            QStringLiteral(R"({"name":"Accent","light":{"accent":"%1"}})")
                .arg(QLatin1String(c.accent))
                .toUtf8());
        manager->select(theme);
        TolviModalFooter *footer = makeSheet(false);
        EXPECT_EQ(footer->saveButton()->titleColor(), c.title);
        EXPECT_EQ(footer->saveButton()->fillColor(), QColor(QLatin1String(c.accent)));
    }
}

TEST_F(ModalFooter, SelectingAnotherThemeRecoloursTheSaveButtonAtOnce)
{
    TolviModalFooter *footer = makeSheet(false);
    sheet->show();
    // Selecting after show means the new fill can only come from reacting to the theme change, not
    // from construction.
    manager->select(TolviPresetThemes::gruvbox());
    const QColor gruvboxAccent = manager->effectiveAccentColor();
    EXPECT_TRUE(test::near(centreOf(*footer->saveButton()), gruvboxAccent));
    manager->select(TolviPresetThemes::catppuccin());
    // Guards the test: if both presets shared an accent, the next check would pass without any
    // recolouring.
    EXPECT_NE(manager->effectiveAccentColor(), gruvboxAccent);
    EXPECT_TRUE(test::near(centreOf(*footer->saveButton()), manager->effectiveAccentColor()));
}

TEST_F(ModalFooter, ReturnSavesAndEscapeCancelsButADisabledSaveNeverRuns)
{
    TolviModalFooter *footer = makeSheet(false);
    activate();
    // Keys go to the window, not a button, since neither button takes focus.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(cancels, 1);

    // Once save is disabled, Return, Enter and a mouse click all leave saves at 1, while Escape
    // still cancels and takes cancels to 2.
    footer->setSaveDisabled(true);
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    QTest::keyClick(sheet.get(), Qt::Key_Enter);
    QTest::mouseClick(footer->saveButton(), Qt::LeftButton);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(cancels, 2);
}

TEST_F(ModalFooter, TheRowStaysSixtyHighAndALongTitleGrowsTheSaveButtonLeftwards)
{
    TolviModalFooter *footer = makeSheet(false);
    sheet->resize(700, 120);
    sheet->show();
    const QRect shortSave = footer->saveButton()->geometry();
    footer->setSaveTitle(QStringLiteral("Import and Replace Every Colour of This Theme"));
    // setSaveTitle leads to a posted layout request; processEvents delivers it and activate()
    // applies the layout now, so geometry reflects the new size hint.
    QCoreApplication::processEvents();
    sheet->layout()->activate();
    const QRect longSave = footer->saveButton()->geometry();
    EXPECT_EQ(footer->height(), 61);
    EXPECT_EQ(longSave.right(), shortSave.right());
    // QRect::right() is left + width - 1, so a 16-px right margin gives width - 17; in a 700-px
    // footer that is 683.
    EXPECT_EQ(longSave.right(), footer->width() - 16 - 1);
    // The right edge stays put and the left edge moves more than 100 px, so the button grows
    // leftwards.
    EXPECT_LT(longSave.left(), shortSave.left() - 100);
    // A 12-px gap between cancel and save, with + 1 again because right() is inclusive.
    EXPECT_EQ(footer->cancelButton()->geometry().right() + 12 + 1, longSave.left());
}

} // namespace
} // namespace tolvi
