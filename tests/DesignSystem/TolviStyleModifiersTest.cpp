/*
 * Checks the style helpers that map theme tokens onto widgets: the shortcut recorder's style, the
 * panel frame over the vibrancy card, palette row fills, and settings section titles and row
 * insets. ThemedRecorder wires a HotkeyRegistry to an in-memory defaults store, a notification
 * bus, a fake key grabber and a US layout, so a recorder can be built without a real keyboard
 * grab. Tests switch looks with use() and compare either the computed style or sampled pixels
 * against themed tokens.
 */
#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviShortcutRecorder.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviVibrancyView.h"
#include "ThemedWidgetFixture.h"
#include "chordkit/HotkeyRegistry.h"
#include "platform/NotificationBus.h"
#include "platform/x11/UsKeyboardLayout.h"
#include "support/FakeKeyGrabber.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tolvi {
namespace {

using test::galleryLooks;

class ThemedRecorder : public test::ThemedWidgetTest
{
protected:
    InMemoryDefaultsStore shortcutDefaults;
    NotificationBus bus;
    test::FakeKeyGrabber grabber;
    UsKeyboardLayout layout;
    // Members are initialised in declaration order, so the four objects the registry takes exist
    // before it is built from them.
    HotkeyRegistry registry{shortcutDefaults, bus, grabber, layout};
    const ShortcutName name{QStringLiteral("togglePanel"), std::nullopt};
};

TEST_F(ThemedRecorder, FieldIsDrawnInTheThemeOfEachLookAtItsMinimumSize)
{
    for (const auto &look : galleryLooks) {
        SCOPED_TRACE(look.tag().toStdString());
        use(look);
        auto host = test::makeHost(themed(TolviTheme::Background::window, look.dark));
        auto *column = new QVBoxLayout(host.get());
        auto *recorder = new TolviShortcutRecorder(name, {registry, bus, {}}, *manager);
        // With AlignLeft the recorder keeps its own size instead of stretching across the column,
        // so the width and height checks measure its minimum size.
        column->addWidget(recorder, 0, Qt::AlignLeft);
        host->show();
        // The style read back from the inner recorder must equal the one
        // tolviShortcutRecorderStyle computes, and each field must match its theme token.
        const ShortcutRecorderStyle style = shortcutRecorderStyle(recorder->recorder());
        EXPECT_EQ(style, tolviShortcutRecorderStyle(*manager, look.dark));
        EXPECT_EQ(style.background, themed(TolviTheme::Background::card, look.dark));
        EXPECT_EQ(style.accent, themed(TolviTheme::TextColor::accent, look.dark));
        EXPECT_EQ(style.border, themed(TolviTheme::Border::card, look.dark));
        EXPECT_EQ(style.text, themed(TolviTheme::TextColor::primary, look.dark));
        // The error colour is not themed; it stays the recorder's default.
        EXPECT_EQ(style.error, ShortcutRecorderStyle::defaultStyle().error);
        EXPECT_EQ(style.cornerRadius, 8);
        EXPECT_GE(recorder->recorder()->width(), 150);
        EXPECT_GE(recorder->recorder()->height(), 28);

        const QImage image = recorder->grab().toImage();
        test::saveToGallery(QPixmap::fromImage(image), QStringLiteral("recorder-") + look.tag());
        // Inside the rounded field, left of the placeholder text.
        EXPECT_TRUE(test::near(image.pixelColor(5, recorder->height() / 2), style.background));
    }
}

TEST_F(ThemedRecorder, StyleFollowsTheThemeAndTheAppearance)
{
    use(galleryLooks[0]);
    // The recorder is built under the first look and the look is then changed; its background must
    // follow without the recorder being rebuilt.
    TolviShortcutRecorder recorder(name, {registry, bus, {}}, *manager);
    use(galleryLooks[3]); // gruvbox, dark
    EXPECT_EQ(shortcutRecorderStyle(recorder.recorder()).background,
              themed(TolviTheme::Background::card, true));
}

class PanelStyle : public test::ThemedWidgetTest
{
};

TEST_F(PanelStyle, PanelIsTheVibrancyCardOutlinedInThePanelBorder)
{
    for (const auto &look : galleryLooks) {
        for (const bool compositing : {false, true}) {
            SCOPED_TRACE(look.tag().toStdString() + (compositing ? " compositing" : " opaque"));
            use(look);
            // Each look is checked both with and without compositing, which decides how the card
            // is drawn.
            compositor.setCompositing(compositing);
            auto *content = new QLabel(QStringLiteral("Clipboard history"));
            content->setAlignment(Qt::AlignCenter);
            QPalette palette = content->palette();
            palette.setColor(QPalette::WindowText,
                             themed(TolviTheme::TextColor::primary, look.dark));
            content->setPalette(palette);
            TolviPanelFrame panel(content, *manager, compositor);
            // A translucent background keeps the pixels outside the rounded corners at alpha 0 in
            // the grab, which the last check needs.
            panel.setAttribute(Qt::WA_TranslucentBackground);
            panel.resize(240, 120);
            const QImage image = panel.grab().toImage();
            test::saveToGallery(
                QPixmap::fromImage(image),
                QStringLiteral("panel-%1-%2")
                    .arg(compositing ? QLatin1String("compositor") : QLatin1String("opaque"),
                         look.tag()));
            const QColor card = themed(TolviTheme::Background::card, look.dark);
            // (30, 60) lies inside the card, clear of the border and of the centred label text.
            const QColor inside = image.pixelColor(30, 60);
            if (compositing) {
                // Unblurred: held at 0.9 rather than the theme's 0.3.
                EXPECT_NEAR(inside.alphaF(), 0.9, 0.01);
            } else {
                // Without compositing the card is opaque, so the pixel equals the card token
                // exactly.
                EXPECT_EQ(inside, card);
                // The outline: the panel border colour over the card, along the left edge.
                const QColor border = themed(TolviTheme::Border::panel, look.dark);
                // test::over blends the border over the card, because the edge pixel shows both.
                EXPECT_TRUE(test::near(image.pixelColor(0, 60), test::over(border, card), 3));
            }
            // Outside the rounded corner nothing is drawn.
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        }
    }
}

// Builds its own manager from an in-memory store and a fake appearance, selects gruvbox and asks
// for dark colours.
TEST(PaletteRowFill, SelectionWinsOverHoverAndAPlainRowIsClear)
{
    InMemoryDefaultsStore defaults;
    test::FakeAppearanceSource appearance;
    TolviThemeManager manager(defaults, appearance);
    manager.select(TolviPresetThemes::gruvbox());
    const QColor accent = TolviTheme::TextColor::accent.resolve(manager, true).toQColor();
    // Selection wins whether or not the row is hovered: accent RGB at 0.85 alpha in both cases.
    for (const bool hovering : {false, true}) {
        const QColor selected = tolviPaletteRowFill(true, hovering, manager, true);
        EXPECT_EQ(selected.rgb(), accent.rgb());
        EXPECT_NEAR(selected.alphaF(), 0.85, 0.005);
    }
    // A hovered row that is not selected gets the primary label colour at 0.06 opacity, and a
    // plain row is fully transparent.
    EXPECT_EQ(tolviPaletteRowFill(false, true, manager, false),
              TolviSystemColors::primaryLabel(false).withOpacity(0.06).toQColor());
    EXPECT_EQ(tolviPaletteRowFill(false, false, manager, false).alpha(), 0);

    // The image is cleared to transparent so any alpha read back comes only from the painted row.
    QImage row(200, 30, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    QPainter painter(&row);
    paintTolviPaletteRow(painter, QRectF(0, 0, 200, 30), true, false, manager, true);
    painter.end();
    EXPECT_EQ(row.pixelColor(3, 15).alpha(), 0); // 6 px inset on each side
    EXPECT_EQ(row.pixelColor(196, 15).alpha(), 0);
    // In the middle, the painted fill has the selected row's 0.85 alpha.
    EXPECT_NEAR(row.pixelColor(100, 15).alphaF(), 0.85, 0.01);
}

class SettingsStyles : public test::ThemedWidgetTest
{
};

TEST_F(SettingsStyles, SectionTitleAndRowInsetsFollowTheTokens)
{
    QLabel title(QStringLiteral("Appearance"));
    // The style is applied once; the palette check after use() shows the title keeps following the
    // theme without being styled again.
    tolviSectionTitleStyle(&title, *manager);
    EXPECT_EQ(title.font().pixelSize(), 15);
    EXPECT_EQ(title.font().weight(), QFont::Medium);
    EXPECT_EQ(title.contentsMargins(), QMargins(0, 8, 0, 0));
    EXPECT_EQ(title.palette().color(QPalette::WindowText),
              themed(TolviTheme::TextColor::primary, false));
    use(galleryLooks[3]);
    EXPECT_EQ(title.palette().color(QPalette::WindowText),
              themed(TolviTheme::TextColor::primary, true));

    QWidget row;
    tolviRowStyle(&row);
    // Rows get 12 px of horizontal and 8 px of vertical inset.
    EXPECT_EQ(row.contentsMargins(), QMargins(12, 8, 12, 8));
}

} // namespace
} // namespace tolvi
