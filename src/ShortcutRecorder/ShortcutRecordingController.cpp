#include "ShortcutRecorder/ShortcutRecordingController.h"

#include "chordkit/HotkeyRegistry.h"
#include "platform/x11/MessageBoxAlertPresenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tolvi {

namespace {

// Keys that only change the modifier state. Their presses and releases are what other
// desktops report as a change of modifier flags: they update the held modifiers and are
// never recorded as keys themselves.
struct ModifierKey
{
    Qt::Key key;
    quint64 flag; // 0 for a modifier key the recorder does not follow
};
constexpr ModifierKey modifierKeys[] = {
    {Qt::Key_Shift, EventModifierFlag::shift},
    {Qt::Key_Control, EventModifierFlag::control},
    {Qt::Key_Alt, EventModifierFlag::option},
    {Qt::Key_Meta, EventModifierFlag::command},
    {Qt::Key_Super_L, EventModifierFlag::command},
    {Qt::Key_Super_R, EventModifierFlag::command},
    {Qt::Key_AltGr, 0},
    {Qt::Key_Hyper_L, 0},
    {Qt::Key_Hyper_R, 0},
    {Qt::Key_CapsLock, 0},
};

const ModifierKey *modifierKeyOf(int key)
{
    for (const ModifierKey &modifier : modifierKeys) {
        if (modifier.key == key)
            return &modifier;
    }
    return nullptr;
}

bool isFunctionKey(int key)
{
    return key >= Qt::Key_F1 && key <= Qt::Key_F20;
}

QWindow *windowOf(QObject *receiver)
{
    if (auto *window = qobject_cast<QWindow *>(receiver))
        return window;
    if (auto *widget = qobject_cast<QWidget *>(receiver))
        return widget->window()->windowHandle();
    return nullptr;
}

} // namespace

namespace {

// An event filter that serves the controller only while attached: once detached it passes
// everything on, so it can be freed safely after the event it may be handling right now.
class RecordingObserver : public QObject
{
public:
    RecordingObserver(QObject *watched, ShortcutRecordingController *controller)
        : m_watched(watched), m_controller(controller)
    {
        watched->installEventFilter(this);
    }
    void detach()
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_controller = nullptr;
    }

protected:
    QPointer<QObject> m_watched;
    QPointer<ShortcutRecordingController> m_controller;
};

} // namespace

// Sees every event the application receives while a recording runs.
class ShortcutRecordingController::EventMonitor final : public RecordingObserver
{
public:
    explicit EventMonitor(ShortcutRecordingController *controller)
        : RecordingObserver(qApp, controller)
    {
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const QPointer<ShortcutRecordingController> controller = m_controller;
        return controller ? controller->handleEvent(receiver, event) : false;
    }
};

// Tells the controller when the window of its anchor stops being the active window.
class ShortcutRecordingController::WindowObserver final : public RecordingObserver
{
public:
    using RecordingObserver::RecordingObserver;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowDeactivate) {
            if (const QPointer<ShortcutRecordingController> controller = m_controller)
                controller->stopRecording();
        }
        return false;
    }
};

namespace {

// Detaches an observer at once and frees it once the event it may be handling is done.
template <typename Observer> void retire(std::unique_ptr<Observer> &observer)
{
    if (!observer)
        return;
    Observer *retired = observer.release();
    retired->detach();
    retired->deleteLater();
}

} // namespace

ShortcutRecorderServices ShortcutRecorderServices::shared()
{
    return {HotkeyRegistry::shared(), NotificationBus::defaultCenter(),
            [] { MessageBoxAlertPresenter::shared().beep(); }};
}

QString ShortcutRecordingController::usedByMessage(const QString &menuItemTitle)
{
    return QStringLiteral("Used by “%1”").arg(menuItemTitle);
}

ShortcutRecordingController::ShortcutRecordingController(ShortcutName name, OnChange onChange,
                                                         ShortcutRecorderServices services,
                                                         QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_onChange(std::move(onChange))
    , m_services(std::move(services))
{
    m_shortcut = registry().shortcut(m_name);
    const QPointer<ShortcutRecordingController> self(this);
    m_nameObserver = m_services.bus.observe(
        HotkeyRegistry::shortcutByNameDidChange,
        [self](const Notification &notification) {
            if (!self)
                return;
            const auto name = notification.userInfo.constFind(QStringLiteral("name"));
            if (name == notification.userInfo.constEnd() ||
                name->metaType().id() != QMetaType::QString ||
                name->toString() != self->m_name.rawValue)
                return;
            self->setShortcut(self->registry().shortcut(self->m_name));
        },
        this);
}

ShortcutRecordingController::~ShortcutRecordingController() = default;

void ShortcutRecordingController::startRecording()
{
    if (m_isRecording)
        return;
    m_isRecording = true;
    m_feedback = Feedback::none();
    m_pendingSystemShortcut.reset();
    registry().setPaused(true);
    postActiveStatus(true);
    m_monitor = std::make_unique<EventMonitor>(this);
    if (m_anchorView && m_anchorView->window()->windowHandle())
        m_resignObserver = std::make_unique<WindowObserver>(m_anchorView->window(), this);
    emit changed();
}

void ShortcutRecordingController::stopRecording()
{
    if (!m_isRecording)
        return;
    retire(m_monitor);
    retire(m_resignObserver);
    m_isRecording = false;
    m_liveModifiers = 0;
    m_feedback = Feedback::none();
    m_pendingSystemShortcut.reset();
    registry().setPaused(false);
    postActiveStatus(false);
    emit changed();
}

void ShortcutRecordingController::clearShortcut()
{
    registry().clearShortcut(m_name);
    setShortcut(std::nullopt);
    if (m_onChange)
        m_onChange(std::nullopt);
    stopRecording();
}

bool ShortcutRecordingController::handleEvent(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Seen once by the window and again by each widget it propagates through; the answer
        // depends only on the window and the position, so repeating it changes nothing.
        if ((mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) &&
            !isInsideAnchor(receiver, mouse))
            stopRecording();
        return false;
    }
    case QEvent::ShortcutOverride:
        // Keep the program's own shortcuts from acting on the keys being recorded: the key
        // press then reaches the focused widget, and us, as a plain key.
        if (receiver->isWidgetType()) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Keys travel through the window first and then to the focused widget; act once.
        if (!receiver->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (const ModifierKey *modifier = modifierKeyOf(key->key())) {
            quint64 flags = eventFlagsFromQtModifiers(key->modifiers());
            // Whether the event's modifiers already count the key itself differs between
            // desktops; the press or release decides.
            flags = event->type() == QEvent::KeyPress ? flags | modifier->flag
                                                      : flags & ~modifier->flag;
            setLiveModifiers(flags & recordedModifiersMask);
            return false;
        }
        if (event->type() == QEvent::KeyRelease)
            return false;
        return handleKeyDown(key);
    }
    default:
        return false;
    }
}

bool ShortcutRecordingController::handleKeyDown(QKeyEvent *event)
{
    const quint64 flags = eventFlagsFromQtModifiers(event->modifiers());
    const std::optional<Shortcut> fromEvent = registry().shortcutFromKeyEvent(event);

    // Escape, Tab and the delete keys are commands only when no modifier is held.
    if ((flags & recordedModifiersMask) == 0) {
        if (fromEvent && fromEvent->carbonKeyCode == escapeKeyCode) {
            stopRecording();
            return true;
        }
        if (event->key() == Qt::Key_Tab) {
            stopRecording();
            return false; // focus moves on as usual
        }
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
            clearShortcut();
            return true;
        }
    }

    // Shift alone is not enough; a function key needs no modifier at all.
    if (((flags & requiredModifiersMask) == 0 && !isFunctionKey(event->key())) || !fromEvent)
        return reject(addModifierMessage);
    const Shortcut shortcut = *fromEvent;
    if (const std::optional<QString> title = registry().menuItemTitleUsing(shortcut))
        return reject(usedByMessage(*title));
    if (registry().isDisallowed(shortcut))
        return reject(notAllowedMessage);
    if (registry().isReservedBySystem(shortcut) && m_pendingSystemShortcut != shortcut) {
        // The desktop keeps this chord; take it only when pressed twice in a row.
        m_pendingSystemShortcut = shortcut;
        setFeedback(Feedback::warning(reservedMessage));
        if (m_services.beep)
            m_services.beep();
        return true;
    }

    registry().setShortcut(shortcut, m_name);
    setShortcut(shortcut);
    if (m_onChange)
        m_onChange(shortcut);
    stopRecording();
    return true;
}

bool ShortcutRecordingController::reject(const QString &message)
{
    m_pendingSystemShortcut.reset();
    setFeedback(Feedback::error(message));
    if (m_services.beep)
        m_services.beep();
    return true;
}

bool ShortcutRecordingController::isInsideAnchor(QObject *receiver, const QMouseEvent *event) const
{
    QWidget *anchor = m_anchorView;
    if (!anchor)
        return false;
    QWindow *eventWindow = windowOf(receiver);
    QWindow *anchorWindow = anchor->window()->windowHandle();
    if ((eventWindow == nullptr) != (anchorWindow == nullptr) || eventWindow != anchorWindow)
        return false;
    const QPointF point = anchor->mapFromGlobal(event->globalPosition());
    constexpr qreal margin = 3;
    return point.x() >= -margin && point.x() < anchor->width() + margin && point.y() >= -margin &&
           point.y() < anchor->height() + margin;
}

void ShortcutRecordingController::setShortcut(std::optional<Shortcut> shortcut)
{
    m_shortcut = shortcut;
    emit changed();
}

void ShortcutRecordingController::setLiveModifiers(quint64 modifiers)
{
    if (modifiers == m_liveModifiers)
        return;
    m_liveModifiers = modifiers;
    emit changed();
}

void ShortcutRecordingController::setFeedback(Feedback feedback)
{
    m_feedback = std::move(feedback);
    emit changed();
}

void ShortcutRecordingController::postActiveStatus(bool isActive)
{
    m_services.bus.post(HotkeyRegistry::recorderActiveStatusDidChange, nullptr,
                        {{QStringLiteral("isActive"), isActive}});
}

} // namespace tolvi
