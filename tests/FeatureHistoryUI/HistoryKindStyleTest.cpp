#include "FeatureHistoryUI/HistoryKindStyle.h"

#include "DesignSystem/SymbolGlyphs.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

namespace Category = TolviTheme::Category;

// The names a kind's traits give the design system are ones it knows: a glyph for the symbol
// and a themed colour for the tint, each kind in its own category colour.
TEST(HistoryKindStyleTest, EveryKindsSymbolAndTintResolve)
{
    const std::pair<ClipboardItemKind, TolviThemedColor> tints[] = {
        {ClipboardItemKind::text, Category::text},   {ClipboardItemKind::link, Category::link},
        {ClipboardItemKind::image, Category::image}, {ClipboardItemKind::file, Category::file},
        {ClipboardItemKind::video, Category::video}, {ClipboardItemKind::audio, Category::audio},
        {ClipboardItemKind::color, Category::color}, {ClipboardItemKind::email, Category::email},
        {ClipboardItemKind::code, Category::code},
    };
    ASSERT_EQ(std::size(tints), allClipboardItemKinds.size());
    for (const auto &[kind, tint] : tints) {
        SCOPED_TRACE(traitsOf(kind).rawValue);
        EXPECT_TRUE(SymbolGlyphs::contains(symbolName(kind)));
        EXPECT_TRUE(TolviThemedColor::tokenNamed(QLatin1String(traitsOf(kind).themeColor)));
        EXPECT_EQ(kindTint(kind).token, tint.token);
        EXPECT_EQ(kindTint(kind).opacity, 1.0);
    }
}

} // namespace
} // namespace tolvi
