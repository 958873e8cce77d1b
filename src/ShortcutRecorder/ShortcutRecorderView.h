#pragma once

#include "ShortcutRecorder/ShortcutRecorderPill.h"
#include "ShortcutRecorder/ShortcutRecorderStyle.h"
#include "ShortcutRecorder/ShortcutRecordingController.h"
#include "chordkit/ShortcutText.h"

#include <QWidget>

class QAbstractButton;

namespace tolvi {

// The shortcut recorder control: a rounded field that shows the shortcut stored for one
// global-shortcut name, records a new one when clicked (showing the held modifiers and any
// rejection inline), and offers a clear button while the pointer is over it. It ends its
// recording when it is hidden, disabled or destroyed, so the global shortcuts never stay
// paused. Its look comes from setShortcutRecorderStyle() on it or an ancestor.
class ShortcutRecorderView : public QWidget
{
    Q_OBJECT

public:
    using OnChange = ShortcutRecordingController::OnChange;

    // `onChange` hears of every change made through this control (none for a removal).
    ShortcutRecorderView(const ShortcutName &name, const QString &placeholder, OnChange onChange,
                         QWidget *parent = nullptr);
    ShortcutRecorderView(const ShortcutName &name, const QString &placeholder, OnChange onChange,
                         ShortcutRecorderServices services, QWidget *parent = nullptr);
    ~ShortcutRecorderView() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The parts below belong to the recorder module and its tests.
    ShortcutRecordingController &controller() const { return *m_controller; }
    // What the field shows right now.
    ShortcutRecorderPill pill() const;
    bool isHovering() const { return m_isHovering; }
    QAbstractButton *clearButton() const { return m_clearButton; }
    // The accessibility value: the stored shortcut's text, or "Not set".
    QString accessibleValue() const;
    // Starts a recording when enabled: a click and the accessibility action.
    void activate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovering(bool hovering);
    void refresh();
    void placeClearButton();

    ShortcutRecordingController *m_controller;
    bool m_isHovering = false;
    QString m_placeholder;
    QAbstractButton *m_clearButton;
};

// The held modifiers by name, as the stored shortcut's text begins ("Shift+Super+").
using ShortcutText::modifierNames;

} // namespace tolvi
