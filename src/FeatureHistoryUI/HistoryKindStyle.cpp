#include "FeatureHistoryUI/HistoryKindStyle.h"

#include <array>

namespace tolvi {

TolviThemedColor kindTint(ClipboardItemKind kind)
{
    // Looked up by name once, not at every row painted. Every kind's name resolves (the kind
    // traits' tests check it); the text category is a safe tint should one not.
    static const auto tints = [] {
        std::array<TolviThemedColor::Token, clipboardItemKindTraits.size()> found{};
        for (const ClipboardItemKindTraits &traits : clipboardItemKindTraits)
            found[static_cast<std::size_t>(traits.kind)] =
                TolviThemedColor::tokenNamed(QLatin1String(traits.themeColor))
                    .value_or(TolviThemedColor::Token::categoryText);
        return found;
    }();
    return {tints[static_cast<std::size_t>(kind)]};
}

} // namespace tolvi
