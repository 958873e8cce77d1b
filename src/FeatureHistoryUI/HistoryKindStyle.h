#pragma once

#include "DesignSystem/TolviTheme.h"
#include "models/ClipboardItemKind.h"

namespace tolvi {

// The tint of a history item's kind: the theme colour its row in clipboardItemKindTraits names
// (a category colour; text's follows the accent). Its symbol is symbolName(kind).
TolviThemedColor kindTint(ClipboardItemKind kind);

} // namespace tolvi
