#pragma once

#include <QColor>
#include <QFont>
#include <QMetaType>

class QWidget;

namespace tolvi {

// The look of the shortcut recorder control. Callers dress every recorder inside a widget
// with setShortcutRecorderStyle(); a recorder without one above it uses defaultStyle().
struct ShortcutRecorderStyle
{
    QColor accent;          // text and border while recording
    QColor background;      // fill, except on hover when idle
    QColor hoverBackground; // fill on hover when idle
    QColor border;          // border when idle; a border in this colour is 1 px wide, else 1.5
    QColor text;            // the stored shortcut
    QColor secondaryText;   // placeholder and the clear button's mark
    QColor error;           // error message and its border
    qreal cornerRadius = 8;
    qreal height = 28; // minimum height of the field, and the clear button's height
    qreal minWidth = 150;
    QFont font;         // messages, "Press shortcut…", placeholder
    QFont shortcutFont; // stored shortcut, held modifiers

    // Built once, on first use, from the application palette and the system font: the
    // accent (Highlight), the control background (Base), the separator (Mid), the label
    // colours (Text, PlaceholderText) and the desktop's red.
    static const ShortcutRecorderStyle &defaultStyle();

    bool operator==(const ShortcutRecorderStyle &) const = default;
};

// Sets the style of every shortcut recorder in `subtree`, itself included, that has no
// closer style of its own, and redraws them.
void setShortcutRecorderStyle(QWidget *subtree, const ShortcutRecorderStyle &style);
// The style a recorder at `widget` draws with: the one set on it or on its nearest ancestor
// that has one, else the default.
ShortcutRecorderStyle shortcutRecorderStyle(const QWidget *widget);

} // namespace tolvi

Q_DECLARE_METATYPE(tolvi::ShortcutRecorderStyle)
