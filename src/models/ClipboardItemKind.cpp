#include "models/ClipboardItemKind.h"

namespace tolvi {
namespace {

struct KindNames
{
    ClipboardItemKind kind;
    const char *raw;
    const char *display;
    const char *symbol;
};

// One row per kind, in declaration order, so a kind's row is at its enum value.
constexpr std::array<KindNames, 9> kindTable = {{
    {ClipboardItemKind::text, "text", "Text", "doc.text"},
    {ClipboardItemKind::link, "link", "Link", "link"},
    {ClipboardItemKind::image, "image", "Image", "photo"},
    {ClipboardItemKind::file, "file", "File", "doc"},
    {ClipboardItemKind::video, "video", "Video", "video"},
    {ClipboardItemKind::audio, "audio", "Audio", "waveform"},
    {ClipboardItemKind::color, "color", "Color", "eyedropper"},
    {ClipboardItemKind::email, "email", "Email", "at"},
    {ClipboardItemKind::code, "code", "Code", "chevron.left.forwardslash.chevron.right"},
}};

constexpr bool tableFollowsEnum()
{
    for (std::size_t i = 0; i < kindTable.size(); ++i) {
        if (static_cast<std::size_t>(kindTable[i].kind) != i ||
            allClipboardItemKinds[i] != kindTable[i].kind)
            return false;
    }
    return true;
}
static_assert(tableFollowsEnum(), "kindTable must list the kinds in declaration order");

const KindNames &namesOf(ClipboardItemKind kind)
{
    return kindTable[static_cast<std::size_t>(kind)];
}

} // namespace

QString rawValue(ClipboardItemKind kind)
{
    return QString::fromLatin1(namesOf(kind).raw);
}

std::optional<ClipboardItemKind> clipboardItemKindFromRawValue(QStringView raw)
{
    for (const KindNames &names : kindTable) {
        if (raw == QLatin1String(names.raw))
            return names.kind;
    }
    return std::nullopt;
}

QString displayName(ClipboardItemKind kind)
{
    return QString::fromLatin1(namesOf(kind).display);
}

QString symbolName(ClipboardItemKind kind)
{
    return QString::fromLatin1(namesOf(kind).symbol);
}

} // namespace tolvi
