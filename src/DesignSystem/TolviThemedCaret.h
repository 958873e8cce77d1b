#pragma once

#include <QColor>

class QWidget;

namespace tolvi {

class TolviThemeManager;

// The caret colour of the current theme: its accent for the appearance, else the system
// accent when the theme's accent is unset or no valid hex colour.
QColor tolviCaretColor(TolviThemeManager &manager, bool isDark);

// Tints a text field with the theme's accent (its selection) and, from then on, draws the
// insertion point of whichever text field or editor has the focus in the field's window in
// the accent colour. Qt draws its own caret by inverting pixels and offers no colour for
// it, so the native caret of those editors is hidden and an accent caret is painted over
// them instead. Everything this sets up belongs to the widgets it serves and goes away with
// them.
void tolviThemedCaret(QWidget *field);
void tolviThemedCaret(QWidget *field, TolviThemeManager &manager);

} // namespace tolvi
