#include "FeatureHistoryUI/HistoryKindStyle.h"

namespace tolvi {

TolviThemedColor kindTint(ClipboardItemKind kind)
{
    // Every kind's name resolves (the kind traits' tests check it); the text category is a
    // safe tint should one not.
    return {TolviThemedColor::tokenNamed(QLatin1String(traitsOf(kind).themeColor))
                .value_or(TolviThemedColor::Token::categoryText)};
}

} // namespace tolvi
