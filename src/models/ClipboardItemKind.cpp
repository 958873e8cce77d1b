/*
 * Turns a kind into its stored, shown and symbol texts by reading its row of
 * clipboardItemKindTraits, and turns stored text back into a kind.
 */
#include "models/ClipboardItemKind.h"

namespace tolvi {

QString rawValue(ClipboardItemKind kind)
{
    return QString::fromLatin1(traitsOf(kind).rawValue);
}

std::optional<ClipboardItemKind> clipboardItemKindFromRawValue(QStringView raw)
{
    // A plain scan of every row with an exact comparison, so "Text" or "TEXT" finds no kind.
    for (const ClipboardItemKindTraits &traits : clipboardItemKindTraits) {
        if (raw == QLatin1String(traits.rawValue))
            return traits.kind;
    }
    return std::nullopt;
}

QString displayName(ClipboardItemKind kind)
{
    return QString::fromLatin1(traitsOf(kind).displayName);
}

QString symbolName(ClipboardItemKind kind)
{
    return QString::fromLatin1(traitsOf(kind).symbol);
}

} // namespace tolvi
