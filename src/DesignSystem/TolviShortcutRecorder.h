#pragma once

#include "ShortcutRecorder/ShortcutRecorderStyle.h"
#include "ShortcutRecorder/ShortcutRecorderView.h"

#include <QWidget>

namespace tolvi {

class TolviThemeManager;

// The recorder look in the current theme for one appearance: the themed accent, card,
// secondary text at 0.15 for hover, card border, primary and secondary text. Red, geometry
// and fonts are those of the default style.
ShortcutRecorderStyle tolviShortcutRecorderStyle(TolviThemeManager &manager, bool isDark);
// The same for the shared manager and the appearance it sees now.
ShortcutRecorderStyle tolviShortcutRecorderStyle();

// The shortcut recorder for one global-shortcut name with the placeholder "Record Shortcut",
// dressed in the theme and redressed whenever the theme or the appearance changes.
// Recording, storing and clearing are the recorder's own.
class TolviShortcutRecorder : public QWidget
{
    Q_OBJECT
public:
    explicit TolviShortcutRecorder(const ShortcutName &name, QWidget *parent = nullptr);
    TolviShortcutRecorder(const ShortcutName &name, ShortcutRecorderServices services,
                          TolviThemeManager &manager, QWidget *parent = nullptr);

    ShortcutRecorderView *recorder() const { return m_recorder; }

private:
    void applyStyle();

    TolviThemeManager &m_manager;
    ShortcutRecorderView *m_recorder;
};

} // namespace tolvi
