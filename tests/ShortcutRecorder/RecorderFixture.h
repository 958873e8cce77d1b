#pragma once

#include "ShortcutRecorder/ShortcutRecordingController.h"
#include "chordkit/HotkeyRegistry.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/NotificationBus.h"
#include "platform/x11/UsKeyboardLayout.h"
#include "support/FakeKeyGrabber.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace tolvi::test {

// One key as the X server reports it: the Qt key, the modifiers and the X keycode.
struct Key
{
    Qt::Key key;
    quint32 xKeycode;
    Qt::KeyboardModifiers modifiers = {};
};

// Evdev keycodes of the keys the tests press.
namespace XKey {
inline constexpr quint32 a = 38, k = 45, t = 28, l = 46, v = 55, escape = 9, tab = 23,
                         backspace = 22, deleteKey = 119, f5 = 71, shiftL = 50, superL = 133;
} // namespace XKey

// A widget that records the key presses and clicks that reach it.
class EventSink : public QWidget
{
public:
    using QWidget::QWidget;
    std::vector<int> keys;
    int clicks = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.push_back(event->key()); }
    void mousePressEvent(QMouseEvent *) override { ++clicks; }
};

// Delivers a key press to `receiver` as the window system delivers it to the focused widget.
// True when the press reached the receiver (was passed on), false when it was swallowed.
inline bool press(EventSink &receiver, const Key &k)
{
    const size_t before = receiver.keys.size();
    QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers, k.xKeycode, 0, 0);
    QApplication::sendEvent(&receiver, &event);
    return receiver.keys.size() > before;
}

inline void release(QWidget &receiver, const Key &k)
{
    QKeyEvent event(QEvent::KeyRelease, k.key, k.modifiers, k.xKeycode, 0, 0);
    QApplication::sendEvent(&receiver, &event);
}

// A left click at `local` in `widget`'s coordinates (which may lie outside it).
inline void click(QWidget &widget, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(local), QPointF(widget.mapToGlobal(local)),
                      button, button, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A registry over a desktop in memory, with `togglePanel` at its default Shift+Super+V, and a bus
// and a bell that record what they are given.
class RecorderFixture : public ::testing::Test
{
protected:
    RecorderFixture() : registry(defaults, bus, grabber, layout)
    {
        activeStatus = bus.observe(
            HotkeyRegistry::recorderActiveStatusDidChange, [this](const Notification &n) {
                activeStatusPosts.push_back(n.userInfo.value(QStringLiteral("isActive")));
            });
    }

    ShortcutRecorderServices services()
    {
        return {registry, bus, [this] { ++beeps; }};
    }

    InMemoryDefaultsStore defaults;
    NotificationBus bus;
    FakeKeyGrabber grabber;
    UsKeyboardLayout layout;
    HotkeyRegistry registry;
    NotificationBus::Subscription activeStatus;
    std::vector<QVariant> activeStatusPosts;
    int beeps = 0;

    const ShortcutName panel{QStringLiteral("togglePanel"), Shortcut{9, 768}};
};

} // namespace tolvi::test
