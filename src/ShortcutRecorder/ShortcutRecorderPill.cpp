/*
 * Derives the recorder field's look from one snapshot of state, with no drawing of its own. The
 * label goes by priority: a feedback message, then the live recording, then the stored shortcut,
 * then the placeholder. Colours, border width, the clear button and the size all follow from the
 * same fields and a given style.
 */
#include "ShortcutRecorder/ShortcutRecorderPill.h"

#include <QCoreApplication>
#include <QFontMetricsF>

#include <cmath>

namespace tolvi {

namespace {

using Kind = ShortcutRecordingController::Feedback::Kind;

constexpr qreal shortcutLetterSpacing = 1.5;

// Shortcut text is spread by an extra 1.5 px per character, in absolute units.
QFont tracked(QFont font)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, shortcutLetterSpacing);
    return font;
}

} // namespace

QColor ShortcutRecorderPill::warningColor()
{
    return QColor(0xFF, 0x95, 0x00);
}

ShortcutRecorderPill::Label ShortcutRecorderPill::label(const ShortcutRecorderStyle &style) const
{
    // The message of a rejection comes first, then the recording, then the stored shortcut.
    switch (feedback.kind) {
    case Kind::error:
        return {feedback.message, style.font, style.error};
    case Kind::warning:
        return {feedback.message, style.font, warningColor()};
    case Kind::none:
        break;
    }
    if (isRecording) {
        // Recording with no modifier held yet shows the prompt in the regular font.
        if (liveModifiers.isEmpty()) {
            return {QCoreApplication::translate("ShortcutRecorderView", "Press shortcut…"),
                    style.font, style.accent};
        }
        // Held modifiers are followed by an ellipsis, because the shortcut is still incomplete.
        return {liveModifiers + QStringLiteral("…"), tracked(style.shortcutFont), style.accent};
    }
    if (shortcutText)
        return {*shortcutText, tracked(style.shortcutFont), style.text};
    return {placeholder, style.font, style.secondaryText};
}

QColor ShortcutRecorderPill::fill(const ShortcutRecorderStyle &style) const
{
    // The hover tint applies only while idle; recording keeps the plain background.
    return isHovering && !isRecording ? style.hoverBackground : style.background;
}

QColor ShortcutRecorderPill::borderColor(const ShortcutRecorderStyle &style) const
{
    switch (feedback.kind) {
    case Kind::error:
        return style.error;
    case Kind::warning:
        return warningColor();
    case Kind::none:
        break;
    }
    return isRecording ? style.accent : style.border;
}

qreal ShortcutRecorderPill::borderWidth(const ShortcutRecorderStyle &style) const
{
    // Error, warning and recording borders get 1.5 px. If the accent colour happens to equal
    // style.border, a recording border is 1 px.
    return borderColor(style) == style.border ? 1.0 : 1.5;
}

bool ShortcutRecorderPill::showsClearButton() const
{
    // Offered only when hovering, idle and a shortcut is stored, so there is always something to
    // clear.
    return isHovering && !isRecording && shortcutText.has_value();
}

QSize ShortcutRecorderPill::size(const ShortcutRecorderStyle &style) const
{
    const Label shown = label(style);
    const QFontMetricsF metrics(shown.font);
    // For example, a label 80 px wide becomes 80 + 2 × 26 = 132, and max with a minWidth of 150
    // gives 150.
    const qreal width = metrics.horizontalAdvance(shown.text) + 2 * horizontalMargin;
    // Both sides are rounded up so the label never gets clipped by truncation.
    return QSize(int(std::ceil(std::max(width, style.minWidth))),
                 int(std::ceil(std::max(metrics.height(), style.height))));
}

} // namespace tolvi
