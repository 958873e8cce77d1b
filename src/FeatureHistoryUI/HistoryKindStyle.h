#pragma once

#include "DesignSystem/TolviTheme.h"
#include "models/ClipboardItemKind.h"

namespace tolvi {

// The tint of a history item's kind: the theme's category colour (text takes the accent's
// category tint). Its symbol is symbolName(kind).
TolviThemedColor kindTint(ClipboardItemKind kind);

} // namespace tolvi
