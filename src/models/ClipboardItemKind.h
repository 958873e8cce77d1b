#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace tolvi {

// The content kind of a history item. The raw value is what the database stores in the
// `kind` column and what SQL arguments bind as, so it never changes once shipped.
// A new kind gets its row in clipboardItemKindTraits below; docs/ARCHITECTURE.md lists the
// few places that still do work of their own per kind.
enum class ClipboardItemKind { text, link, image, file, video, audio, color, email, code };

// How the preview pane shows an item: its text (which may come in two steps, the start
// first), its link, a colour card, its file or files, or its media.
enum class KindPreview { text, link, colorCard, files, image, video, audio };

// The media folder an item keeps files of its own in; most kinds keep none.
enum class KindMedia { none, image, video, audio };

// Everything the program says or draws about a kind, in one row per kind. The names of the
// symbol and of the theme colour are the design system's: it sits above this layer and
// resolves them (its tests check that every kind's names resolve).
struct ClipboardItemKindTraits
{
    ClipboardItemKind kind;
    // The stored text, lower case.
    const char *rawValue;
    // The label shown for the kind ("Text", ...).
    const char *displayName;
    // The symbol drawn for the kind in the rows, the filter chips and the tray menu.
    const char *symbol;
    // The theme colour the kind is tinted with: the key of a themed colour token.
    const char *themeColor;
    // Where the kind's chip stands in the filter row, after the chip for all kinds (0 is
    // first); the Left/Right filter cycle follows the same order.
    std::size_t chipPosition;
    KindPreview preview;
    KindMedia media;
};

// One row per kind, in declaration order, so a kind's row is at its enum value.
// clang-format off
inline constexpr std::array<ClipboardItemKindTraits, 9> clipboardItemKindTraits = {{
    {ClipboardItemKind::text, "text", "Text", "doc.text", "categoryText", 0, KindPreview::text, KindMedia::none},
    {ClipboardItemKind::link, "link", "Link", "link", "categoryLink", 1, KindPreview::link, KindMedia::none},
    {ClipboardItemKind::image, "image", "Image", "photo", "categoryImage", 2, KindPreview::image, KindMedia::image},
    {ClipboardItemKind::file, "file", "File", "doc", "categoryFile", 3, KindPreview::files, KindMedia::none},
    {ClipboardItemKind::video, "video", "Video", "video", "categoryVideo", 4, KindPreview::video, KindMedia::video},
    {ClipboardItemKind::audio, "audio", "Audio", "waveform", "categoryAudio", 5, KindPreview::audio, KindMedia::audio},
    {ClipboardItemKind::color, "color", "Color", "eyedropper", "categoryColor", 6, KindPreview::colorCard, KindMedia::none},
    {ClipboardItemKind::email, "email", "Email", "at", "categoryEmail", 7, KindPreview::text, KindMedia::none},
    {ClipboardItemKind::code, "code", "Code", "chevron.left.forwardslash.chevron.right", "categoryCode", 8, KindPreview::text, KindMedia::none},
}};
// clang-format on

static_assert(
    [] {
        for (std::size_t i = 0; i < clipboardItemKindTraits.size(); ++i) {
            if (static_cast<std::size_t>(clipboardItemKindTraits[i].kind) != i)
                return false;
        }
        return true;
    }(),
    "clipboardItemKindTraits must list the kinds in declaration order");

constexpr const ClipboardItemKindTraits &traitsOf(ClipboardItemKind kind)
{
    return clipboardItemKindTraits[static_cast<std::size_t>(kind)];
}

// Every kind in declaration order (text first).
inline constexpr std::array<ClipboardItemKind, clipboardItemKindTraits.size()>
    allClipboardItemKinds = [] {
        std::array<ClipboardItemKind, clipboardItemKindTraits.size()> kinds{};
        for (std::size_t i = 0; i < kinds.size(); ++i)
            kinds[i] = clipboardItemKindTraits[i].kind;
        return kinds;
    }();

// Every kind in the order of the filter chips, each at its chipPosition.
inline constexpr std::array<ClipboardItemKind, clipboardItemKindTraits.size()>
    clipboardItemKindsInChipOrder = [] {
        std::array<ClipboardItemKind, clipboardItemKindTraits.size()> kinds{};
        for (const ClipboardItemKindTraits &traits : clipboardItemKindTraits) {
            if (traits.chipPosition < kinds.size())
                kinds[traits.chipPosition] = traits.kind;
        }
        return kinds;
    }();

// The stored text of a kind: "text", "link", ... (lower case).
QString rawValue(ClipboardItemKind kind);
// The kind whose raw value is exactly `raw` (case-sensitive); none for anything else,
// the empty text included.
std::optional<ClipboardItemKind> clipboardItemKindFromRawValue(QStringView raw);
// The label shown for a kind: "Text", "Link", ...
QString displayName(ClipboardItemKind kind);
// The name of the symbol drawn for a kind ("doc.text", "link", ...); the design system
// maps these names to its own glyphs.
QString symbolName(ClipboardItemKind kind);

} // namespace tolvi

Q_DECLARE_METATYPE(tolvi::ClipboardItemKind)
