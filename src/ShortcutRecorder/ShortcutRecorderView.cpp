/*
 * Shows one shortcut in a rounded field and hands all recording state to a
 * ShortcutRecordingController. The controller's changed signal drives refresh(), which sets the
 * clear button's visibility and position, requests new geometry, repaints and tells accessibility
 * about the new value. Painting and sizing rebuild a ShortcutRecorderPill from the controller each
 * time, so they always match its current state. A child clear button removes the shortcut, and an
 * accessibility factory presents the control as one button with a record action.
 */
#include "ShortcutRecorder/ShortcutRecorderView.h"

#include "chordkit/HotkeyRegistry.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tolvi {

namespace {

// The action name shared by actionNames() and doAction().
const QString recordAction = QStringLiteral("Record shortcut");

// The control's clear button: an "xmark" drawn in the style's secondary text colour.
class ClearButton final : public QAbstractButton
{
public:
    explicit ClearButton(ShortcutRecorderView *recorder)
        : QAbstractButton(recorder), m_recorder(recorder)
    {
        // The button never takes keyboard focus.
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Remove shortcut"));
        setAccessibleName(QStringLiteral("Remove shortcut"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The style is read at every paint, so a newly set style shows without rebuilding the
        // button.
        const ShortcutRecorderStyle style = shortcutRecorderStyle(m_recorder);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        // A bold mark of a 9 px font: about 6 px across.
        constexpr qreal half = 3;
        QPen pen(style.secondaryText, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(c + QPointF(-half, -half), c + QPointF(half, half));
        painter.drawLine(c + QPointF(-half, half), c + QPointF(half, -half));
    }

private:
    ShortcutRecorderView *m_recorder;
};

// What assistive technology sees: one button named "Keyboard shortcut" whose value is the
// stored shortcut, with the action "Record shortcut"; the clear button stays a child.
class RecorderAccessible final : public QAccessibleWidget
{
public:
    explicit RecorderAccessible(ShortcutRecorderView *recorder)
        : QAccessibleWidget(recorder, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return QStringLiteral("Keyboard shortcut");
        case QAccessible::Value:
            // The stored shortcut's text, or "Not set".
            return recorder()->accessibleValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {recordAction}; }
    void doAction(const QString &action) override
    {
        // Other action names are ignored, and activate() does nothing while the control is
        // disabled.
        if (action == recordAction)
            recorder()->activate();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The factory only creates this interface for ShortcutRecorderView objects, so the cast
    // matches the wrapped widget.
    ShortcutRecorderView *recorder() const { return static_cast<ShortcutRecorderView *>(widget()); }
};

QAccessibleInterface *recorderAccessibleFactory(const QString &className, QObject *object)
{
    // A null object or one that is not a widget gets no interface from this factory.
    if (className == QLatin1String(ShortcutRecorderView::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new RecorderAccessible(static_cast<ShortcutRecorderView *>(object));
    return nullptr;
}

} // namespace

ShortcutRecorderView::ShortcutRecorderView(const ShortcutName &name, const QString &placeholder,
                                           OnChange onChange, QWidget *parent)
    : ShortcutRecorderView(name, placeholder, std::move(onChange),
                           ShortcutRecorderServices::shared(), parent)
{
}

ShortcutRecorderView::ShortcutRecorderView(const ShortcutName &name, const QString &placeholder,
                                           OnChange onChange, ShortcutRecorderServices services,
                                           QWidget *parent)
    : QWidget(parent)
    , m_controller(
          new ShortcutRecordingController(name, std::move(onChange), std::move(services), this))
    , m_placeholder(placeholder)
    , m_clearButton(new ClearButton(this))
{
    // The static initialiser installs the factory only once per process, when the first recorder
    // is constructed.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(recorderAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);

    setAttribute(Qt::WA_Hover);
    // A fixed size policy makes the pill's size hint the widget's size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_controller->setAnchorView(this);
    // Hidden until refresh() finds that the pill offers the button.
    m_clearButton->hide();
    // Clearing goes through the controller, whose changed signal then refreshes the view.
    connect(m_clearButton, &QAbstractButton::clicked, m_controller,
            &ShortcutRecordingController::clearShortcut);
    connect(m_controller, &ShortcutRecordingController::changed, this,
            &ShortcutRecorderView::refresh);
}

ShortcutRecorderView::~ShortcutRecorderView()
{
    // The registry must not stay paused once the control is gone.
    m_controller->stopRecording();
}

ShortcutRecorderPill ShortcutRecorderView::pill() const
{
    const std::optional<Shortcut> &stored = m_controller->shortcut();
    ShortcutRecorderPill pill;
    // The stored shortcut is turned into text through the controller's registry.
    if (stored)
        pill.shortcutText = m_controller->registry().displayText(*stored);
    pill.isRecording = m_controller->isRecording();
    pill.liveModifiers = modifierNames(m_controller->liveModifiers());
    pill.feedback = m_controller->feedback();
    pill.placeholder = m_placeholder;
    pill.isHovering = m_isHovering;
    return pill;
}

QString ShortcutRecorderView::accessibleValue() const
{
    const std::optional<Shortcut> &stored = m_controller->shortcut();
    return stored ? m_controller->registry().displayText(*stored) : QStringLiteral("Not set");
}

void ShortcutRecorderView::activate()
{
    if (isEnabled())
        m_controller->startRecording();
}

QSize ShortcutRecorderView::sizeHint() const
{
    // The hint follows the current label, so the width can change with state; refresh() calls
    // updateGeometry to apply it.
    return pill().size(shortcutRecorderStyle(this));
}

QSize ShortcutRecorderView::minimumSizeHint() const
{
    // Layouts may not shrink the control below its label.
    return sizeHint();
}

void ShortcutRecorderView::paintEvent(QPaintEvent *)
{
    const ShortcutRecorderStyle style = shortcutRecorderStyle(this);
    const ShortcutRecorderPill shown = pill();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled control is drawn at half opacity.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);

    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, style.cornerRadius, style.cornerRadius);
    painter.fillPath(shape, shown.fill(style));

    // The border lies inside the field's edge.
    const qreal width = shown.borderWidth(style);
    // A pen is centred on its path, so insetting by half its width keeps the stroke inside the
    // bounds: a 1.5 px border insets 0.75, and a radius of 8 becomes 7.25.
    const qreal inset = width / 2;
    painter.setPen(QPen(shown.borderColor(style), width));
    painter.setBrush(Qt::NoBrush);
    // Clamped so a border wider than twice the corner radius never gets a negative radius.
    const qreal innerRadius = std::max<qreal>(style.cornerRadius - inset, 0);
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), innerRadius,
                            innerRadius);

    const ShortcutRecorderPill::Label label = shown.label(style);
    painter.setFont(label.font);
    painter.setPen(label.color);
    const qreal margin = ShortcutRecorderPill::horizontalMargin;
    // The trailing 2 px plus the 24 px button equal the 26 px horizontal margin, so the clear
    // button sits inside the right margin and never covers the text.
    painter.drawText(bounds.adjusted(margin, 0, -margin, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     label.text);
}

void ShortcutRecorderView::enterEvent(QEnterEvent *event)
{
    // setHovering() ignores a repeated value, so duplicate enter events cause no refresh.
    setHovering(true);
    QWidget::enterEvent(event);
}

void ShortcutRecorderView::leaveEvent(QEvent *event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void ShortcutRecorderView::mousePressEvent(QMouseEvent *event)
{
    // Accepting only the left press makes this widget receive the matching release; other buttons
    // propagate to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ShortcutRecorderView::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the bounds does nothing, so dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void ShortcutRecorderView::hideEvent(QHideEvent *event)
{
    // Hiding ends recording, just as destruction does.
    m_controller->stopRecording();
    QWidget::hideEvent(event);
}

void ShortcutRecorderView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabling ends recording; either way the field is repainted for its changed opacity.
        if (!isEnabled())
            m_controller->stopRecording();
        update();
    } else if (event->type() == QEvent::ParentChange) {
        // The style may come from the new ancestors.
        refresh();
    }
    QWidget::changeEvent(event);
}

void ShortcutRecorderView::resizeEvent(QResizeEvent *event)
{
    placeClearButton();
    QWidget::resizeEvent(event);
}

void ShortcutRecorderView::setHovering(bool hovering)
{
    // Unchanged hover state skips the refresh.
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    refresh();
}

void ShortcutRecorderView::refresh()
{
    // Visibility is decided before placement, then the new size hint and a repaint are requested.
    m_clearButton->setVisible(pill().showsClearButton());
    placeClearButton();
    updateGeometry();
    update();
    // The value-change event is only built when accessibility is active.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
    }
}

void ShortcutRecorderView::placeClearButton()
{
    const ShortcutRecorderStyle style = shortcutRecorderStyle(this);
    constexpr int buttonWidth = 24;
    constexpr int trailingSpace = 2;
    // The button is as tall as the style's height and centred vertically; for a 28 px widget and a
    // 28 px height, y = 0 and x = width − 26.
    const int buttonHeight = int(style.height);
    m_clearButton->setGeometry(width() - trailingSpace - buttonWidth, (height() - buttonHeight) / 2,
                               buttonWidth, buttonHeight);
}

} // namespace tolvi
