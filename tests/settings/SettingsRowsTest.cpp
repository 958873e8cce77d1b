/*
 * Widget tests for settings rows. A row's caption must wrap inside captionMaxWidth and make the
 * row taller. A toggle row must write through its setter only when enabled, and must show a value
 * changed elsewhere on refresh without writing it back.
 */
#include "settings/SettingsRows.h"
#include "DesignSystem/ThemedWidgetFixture.h"

#include <QLabel>
#include <QTest>

namespace tolvi {
namespace {

// Adds nothing; the theme manager the rows need comes from ThemedWidgetTest.
class SettingsRowsTest : public test::ThemedWidgetTest
{
};

TEST_F(SettingsRowsTest, CaptionWrapsWithinItsWidthAndTheRowGrowsToShowIt)
{
    TolviSettingsRow plain(QStringLiteral("Title"), std::nullopt, new QLabel(QStringLiteral("x")),
                           *manager);
    TolviSettingsRow captioned(QStringLiteral("Title"),
                               QStringLiteral("A caption long enough to need three or more lines "
                                              "when it may not be wider than the caption width "
                                              "of a settings row, which it never is."),
                               new QLabel(QStringLiteral("x")), *manager);
    // Each row is sized to its own height hint at a width of 560 and shown, so the caption has a
    // width to wrap against.
    for (TolviSettingsRow *row : {&plain, &captioned}) {
        row->resize(560, row->sizeHint().height());
        row->show();
    }
    // Lets queued layout requests run so the sizes read below are final.
    QCoreApplication::processEvents();
    EXPECT_EQ(plain.captionLabel(), nullptr);
    QLabel *caption = captioned.captionLabel();
    ASSERT_TRUE(caption);
    EXPECT_LE(caption->width(), TolviSettingsRow::captionMaxWidth);
    const int lineHeight = caption->fontMetrics().lineSpacing();
    // Three lines, less a 2 px margin, is the least the long caption should take at the capped
    // width.
    EXPECT_GE(caption->height(), 3 * lineHeight - 2);
    EXPECT_GE(captioned.sizeHint().height(), plain.sizeHint().height() + 3 * lineHeight - 2);
    // The padding is the row style's: 8 above and below, 12 on each side.
    EXPECT_EQ(plain.contentsMargins(), QMargins(12, 8, 12, 8));
}

TEST_F(SettingsRowsTest, ToggleRowWritesThroughAndADisabledOneWritesNothing)
{
    // The same checks run once with the row enabled and once disabled.
    for (const bool disabled : {false, true}) {
        bool value = false;
        int writes = 0;
        TolviToggleRow row(
            QStringLiteral("Switch"), std::nullopt, [&] { return value; },
            [&](bool on) {
                value = on;
                ++writes;
            },
            disabled, *manager);
        row.show();
        // One click should call the setter exactly once when enabled and never when disabled.
        QTest::mouseClick(row.toggle(), Qt::LeftButton);
        EXPECT_EQ(writes, disabled ? 0 : 1);
        EXPECT_EQ(value, !disabled);
        EXPECT_EQ(row.toggle()->isEnabled(), !disabled);
        // A value changed elsewhere is shown without being written back.
        value = !value;
        // refresh reads the getter again, and an unchanged write count shows that refresh never
        // goes through the setter.
        row.refresh();
        EXPECT_EQ(row.toggle()->isChecked(), value);
        EXPECT_EQ(writes, disabled ? 0 : 1);
    }
}

} // namespace
} // namespace tolvi
