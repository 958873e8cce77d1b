#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tolvi {

// The content kind of a history item. The raw value is what the database stores in the
// `kind` column and what SQL arguments bind as, so it never changes once shipped.
enum class ClipboardItemKind { text, link, image, file, video, audio, color, email, code };

// Every kind in declaration order (text first, code last).
inline constexpr std::array<ClipboardItemKind, 9> allClipboardItemKinds = {
    ClipboardItemKind::text,  ClipboardItemKind::link,  ClipboardItemKind::image,
    ClipboardItemKind::file,  ClipboardItemKind::video, ClipboardItemKind::audio,
    ClipboardItemKind::color, ClipboardItemKind::email, ClipboardItemKind::code,
};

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
