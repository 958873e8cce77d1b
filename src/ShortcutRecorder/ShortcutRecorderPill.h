#pragma once

#include "ShortcutRecorder/ShortcutRecorderStyle.h"
#include "ShortcutRecorder/ShortcutRecordingController.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

#include <optional>

namespace tolvi {

// What the recorder's field shows for one state: its label, fill, border and whether the
// clear button is offered. Part of the recorder module, not of its public interface.
struct ShortcutRecorderPill
{
    std::optional<QString> shortcutText;
    bool isRecording = false;
    QString liveModifiers; // modifier symbols
    ShortcutRecordingController::Feedback feedback;
    QString placeholder;
    bool isHovering = false;

    struct Label
    {
        QString text;
        QFont font;
        QColor color;
    };

    // Space on each side of the label.
    static constexpr qreal horizontalMargin = 26;
    // The desktop's orange, for the warning.
    static QColor warningColor();

    Label label(const ShortcutRecorderStyle &style) const;
    QColor fill(const ShortcutRecorderStyle &style) const;
    QColor borderColor(const ShortcutRecorderStyle &style) const;
    qreal borderWidth(const ShortcutRecorderStyle &style) const;
    bool showsClearButton() const;
    // At least minWidth by height, wider when the label needs it.
    QSize size(const ShortcutRecorderStyle &style) const;
};

} // namespace tolvi
