#pragma once

#include "chordkit/Shortcut.h"
#include "chordkit/ShortcutName.h"
#include "chordkit/ShortcutText.h"
#include "platform/NotificationBus.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QMouseEvent;

namespace tolvi {

class HotkeyRegistry;

// What a recorder needs of the rest of the program: the registry it stores into, the bus its
// announcements go to, and the warning sound.
struct ShortcutRecorderServices
{
    HotkeyRegistry &registry;
    NotificationBus &bus;
    std::function<void()> beep;

    // The program's shared registry and notification centre, and the desktop's bell.
    static ShortcutRecorderServices shared();
};

// The state and key handling behind one shortcut recorder control. While it records it sees
// every key press and click that reaches the program's windows, shows which modifiers are
// held, answers a rejected combination with an inline message and the bell, and stores an
// accepted one in the registry. The registry's global shortcuts are paused meanwhile, so the
// user can record the very chord that would otherwise open the panel.
class ShortcutRecordingController : public QObject
{
    Q_OBJECT

public:
    // The inline message of a recording.
    struct Feedback
    {
        enum class Kind { none, error, warning };
        Kind kind = Kind::none;
        QString message;

        static Feedback none() { return {}; }
        static Feedback error(QString message) { return {Kind::error, std::move(message)}; }
        static Feedback warning(QString message) { return {Kind::warning, std::move(message)}; }
        bool operator==(const Feedback &) const = default;
    };

    using OnChange = std::function<void(const std::optional<Shortcut> &)>;

    // The four modifiers a recording follows, and the three of which a shortcut needs one.
    static constexpr quint64 recordedModifiersMask = 0x1E0000;
    static constexpr quint64 requiredModifiersMask = 0x1C0000;
    // Virtual key code of Escape.
    static constexpr int escapeKeyCode = 53;

    static inline const QString addModifierMessage =
        QStringLiteral("Add %1, %2 or %3")
            .arg(ShortcutText::modifierName(EventModifierFlag::command),
                 ShortcutText::modifierName(EventModifierFlag::option),
                 ShortcutText::modifierName(EventModifierFlag::control));
    static inline const QString notAllowedMessage = QStringLiteral("Not allowed on this system");
    static inline const QString reservedMessage =
        QStringLiteral("Reserved by the system. Press again to use it");
    // "Used by “<title>”".
    static QString usedByMessage(const QString &menuItemTitle);

    ShortcutRecordingController(ShortcutName name, OnChange onChange,
                                ShortcutRecorderServices services, QObject *parent = nullptr);
    ~ShortcutRecordingController() override;

    const ShortcutName &name() const { return m_name; }
    // What is stored for the name now.
    const std::optional<Shortcut> &shortcut() const { return m_shortcut; }
    bool isRecording() const { return m_isRecording; }
    // The modifiers held during the recording, as key-event flags (Shift, Control, Option and
    // Command only).
    quint64 liveModifiers() const { return m_liveModifiers; }
    const Feedback &feedback() const { return m_feedback; }
    HotkeyRegistry &registry() const { return m_services.registry; }

    // The widget that marks the control on screen: clicks within it (or 3 pixels around it)
    // keep a recording going, and its window losing the keyboard ends one.
    void setAnchorView(QWidget *anchor) { m_anchorView = anchor; }
    QWidget *anchorView() const { return m_anchorView; }

    void startRecording();
    void stopRecording();
    // Removes the stored shortcut of the name and ends any recording.
    void clearShortcut();

    // The recording's view of one event that reached `receiver`; true swallows it.
    bool handleEvent(QObject *receiver, QEvent *event);
    // The key-press rules; true swallows the key.
    bool handleKeyDown(QKeyEvent *event);

signals:
    // Any of the observable fields above changed.
    void changed();

private:
    class EventMonitor;
    class WindowObserver;

    bool reject(const QString &message);
    bool isInsideAnchor(QObject *receiver, const QMouseEvent *event) const;
    void setShortcut(std::optional<Shortcut> shortcut);
    void setLiveModifiers(quint64 modifiers);
    void setFeedback(Feedback feedback);
    void postActiveStatus(bool isActive);

    ShortcutName m_name;
    OnChange m_onChange;
    ShortcutRecorderServices m_services;

    std::optional<Shortcut> m_shortcut;
    bool m_isRecording = false;
    quint64 m_liveModifiers = 0;
    Feedback m_feedback;
    QPointer<QWidget> m_anchorView;
    std::unique_ptr<EventMonitor> m_monitor;
    NotificationBus::Subscription m_nameObserver;
    std::unique_ptr<WindowObserver> m_resignObserver;
    std::optional<Shortcut> m_pendingSystemShortcut;
};

} // namespace tolvi
