// The program's one look: the palette made from the theme, set on the application and
// renewed with the theme and the appearance.

#include "ThemedWidgetFixture.h"

#include "DesignSystem/TolviApplicationStyle.h"

#include <QPushButton>

namespace tolvi {
namespace {

using namespace test;

double contrast(const QColor &a, const QColor &b)
{
    // This is the standard contrast ratio, (lighter + 0.05) / (darker + 0.05), which runs from 1
    // to 21. For example, white on black gives 1.05 / 0.05 = 21.
    const double la = Rgba::fromQColor(a).relativeLuminance();
    const double lb = Rgba::fromQColor(b).relativeLuminance();
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class TolviApplicationStyleTest : public ThemedWidgetTest
{
};

TEST_F(TolviApplicationStyleTest, ThePaletteIsTheThemesAndReadsInEveryLook)
{
    for (const ThemedLook &look : galleryLooks) {
        use(look);
        // paletteFor builds the palette straight from the manager and the appearance, without
        // installing anything on the application.
        const QPalette palette = TolviApplicationStyle::paletteFor(*manager, look.dark);
        const QString tag = look.tag();
        EXPECT_EQ(palette.color(QPalette::Window),
                  themed(TolviTheme::Background::window, look.dark))
            << tag.toStdString();
        for (const QPalette::ColorRole surface :
             {QPalette::Window, QPalette::Base, QPalette::Button}) {
            const double luminance = Rgba::fromQColor(palette.color(surface)).relativeLuminance();
            // Dark surfaces must stay below 0.1 luminance and light ones above 0.5, so no surface
            // ends up mid-grey.
            if (look.dark)
                EXPECT_LT(luminance, 0.1) << tag.toStdString() << " role " << surface;
            else
                EXPECT_GT(luminance, 0.5) << tag.toStdString() << " role " << surface;
        }
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::WindowText, QPalette::Window},
            {QPalette::Text, QPalette::Base},
            {QPalette::ButtonText, QPalette::Button},
            {QPalette::ToolTipText, QPalette::ToolTipBase},
        };
        // Each text role must reach 4.5:1 against the surface it is drawn on.
        for (const auto &[text, surface] : pairs)
            EXPECT_GE(contrast(palette.color(text), palette.color(surface)), 4.5)
                << tag.toStdString() << " role " << text;
        // Selected text needs only 3:1 against the highlight.
        EXPECT_GE(
            contrast(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight)),
            3)
            << tag.toStdString();
        // Disabled text is dimmer than enabled text, yet still there.
        const double enabled = contrast(palette.color(QPalette::Active, QPalette::ButtonText),
                                        palette.color(QPalette::Button));
        const double disabled = contrast(palette.color(QPalette::Disabled, QPalette::ButtonText),
                                         palette.color(QPalette::Button));
        EXPECT_LT(disabled, enabled) << tag.toStdString();
        // Disabled button text must read more faintly than enabled text but still stand above
        // 1.5:1.
        EXPECT_GT(disabled, 1.5) << tag.toStdString();
    }
}

TEST_F(TolviApplicationStyleTest, TheApplicationFollowsTheThemeAndTheAppearance)
{
    use({&TolviPresetThemes::defaultTheme, false});
    // ProgramLook installs the program's style and palette on the application for this scope and
    // restores the previous ones when it ends.
    ProgramLook look(*manager);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              themed(TolviTheme::Background::window, false));

    // A plain control made before the change follows it too.
    QPushButton button(QStringLiteral("Open Help"));
    appearance.setDark(true);
    // The first turn of the event loop delivers the manager's change, and the second delivers the
    // widgets' palette events.
    QCoreApplication::processEvents(); // the manager's change, then the widgets' palette events
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              themed(TolviTheme::Background::window, true));
    // The button was made before the switch to dark, yet it now carries the dark palette's button
    // colour.
    EXPECT_EQ(button.palette().color(QPalette::Button),
              TolviApplicationStyle::paletteFor(*manager, true).color(QPalette::Button));

    // The theme is switched while the appearance stays dark, so the dark variant of the new theme
    // is expected.
    manager->select(TolviPresetThemes::gruvbox());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              themed(TolviTheme::Background::window, true));
    // The selection highlight follows the theme's accent text colour.
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight),
              themed(TolviTheme::TextColor::accent, true));
}

} // namespace
} // namespace tolvi
