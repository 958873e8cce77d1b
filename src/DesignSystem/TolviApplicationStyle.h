#pragma once

#include <QObject>
#include <QPalette>

namespace tolvi {

class TolviThemeManager;

// Gives the whole program one look: the Fusion style and a palette made from the current
// theme for the appearance the manager sees, set on the application and renewed on every
// theme or appearance change. Every window, menu, message box, picker list and file
// chooser reads its colours from it, so none of them is drawn light over a dark window;
// the themed surfaces paint their own details over it. One lives for the program's life,
// on the GUI thread.
class TolviApplicationStyle : public QObject
{
    Q_OBJECT
public:
    enum class Timing {
        now,
        // When the program makes its first widget, before that widget's own constructor
        // runs: a program idle in the tray has no widget, and the style, the palette and
        // the theme's colour arithmetic would stay resident for nothing.
        atFirstWidget,
    };

    explicit TolviApplicationStyle(TolviThemeManager &manager, Timing timing = Timing::now,
                                   QObject *parent = nullptr);

    // The palette the program uses for the theme in the light or dark appearance.
    static QPalette paletteFor(TolviThemeManager &manager, bool isDark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void install();
    void apply();

    TolviThemeManager &m_manager;
};

} // namespace tolvi
