#include "FeatureHistoryUI/HistoryKindStyle.h"

namespace tolvi {

TolviThemedColor kindTint(ClipboardItemKind kind)
{
    switch (kind) {
    case ClipboardItemKind::text:
        return TolviTheme::Category::text;
    case ClipboardItemKind::link:
        return TolviTheme::Category::link;
    case ClipboardItemKind::image:
        return TolviTheme::Category::image;
    case ClipboardItemKind::file:
        return TolviTheme::Category::file;
    case ClipboardItemKind::video:
        return TolviTheme::Category::video;
    case ClipboardItemKind::audio:
        return TolviTheme::Category::audio;
    case ClipboardItemKind::color:
        return TolviTheme::Category::color;
    case ClipboardItemKind::email:
        return TolviTheme::Category::email;
    case ClipboardItemKind::code:
        return TolviTheme::Category::code;
    }
    return TolviTheme::Category::text;
}

} // namespace tolvi
