/*
 * Gives text editors an accent-coloured caret and selection highlight. tolviThemedCaret tints a
 * field's palette, tints it again on every manager change, and attaches a CaretTinter that watches
 * the application's focus. Each text editor in the field's window that takes the focus has its
 * native caret hidden. It then gets a transparent CaretOverlay over its text area that paints and
 * blinks the caret. Both helpers carry object names, and findChild looks for them so that tinting
 * a field or editor twice adds nothing.
 */
#include "DesignSystem/TolviThemedCaret.h"

#include "DesignSystem/TolviThemeHex.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTextEdit>
#include <QTimer>

namespace tolvi {

// The theme's accent is used only when it parses as a theme hex colour; when it is absent or does
// not parse, the system accent is used.
QColor tolviCaretColor(TolviThemeManager &manager, bool isDark)
{
    if (const auto accent = manager.colors(isDark).accent) {
        if (const auto rgba = TolviThemeHex::components(*accent))
            return rgba->toQColor();
    }
    return manager.systemAccent().toQColor();
}

namespace {

// Helpers below have no meta-object of their own, so they are found by these names.
const char overlayName[] = "tolviCaretOverlay";
// Both names are searched for only among direct children, so helpers belonging to nested widgets
// do not count.
const char tinterName[] = "tolviCaretTinter";

// Hides the native caret of the one line edit it is set on: QLineEdit asks its style for
// the caret width without saying which widget asks, so the style is set per line edit.
class HiddenCaretStyle final : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        // A zero width makes QLineEdit draw no caret of its own; every other metric passes through
        // to the base style.
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The accent caret of one editor, painted on a transparent child laid over the editor's
// text area. It blinks at the desktop's rate and shows steadily right after every move.
class CaretOverlay final : public QWidget
{
public:
    // Parented to the text area (the viewport for scroll areas) so it covers just the visible
    // text. It watches the area for resizes and added children, and the editor for focus.
    CaretOverlay(QWidget *editor, QWidget *textArea, TolviThemeManager &manager)
        : QWidget(textArea), m_editor(editor), m_manager(manager)
    {
        setObjectName(QLatin1String(overlayName));
        // Mouse events pass through to the editor underneath, and the overlay never takes the
        // focus.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(textArea->rect());
        textArea->installEventFilter(this);
        editor->installEventFilter(this);

        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        // Each toggle takes half the flash time, since that time is one full on-off cycle; a flash
        // time of zero or less gives interval 0, and restart then keeps the caret steady.
        m_blink.setInterval(flash > 0 ? flash / 2 : 0);
        connect(&m_blink, &QTimer::timeout, this, [this] {
            m_on = !m_on;
            update();
        });
        // Theme and appearance changes repaint the caret in the new accent.
        connect(&m_manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            connect(line, &QLineEdit::cursorPositionChanged, this, &CaretOverlay::restart);
            connect(line, &QLineEdit::textChanged, this, &CaretOverlay::restart);
            connect(line, &QLineEdit::selectionChanged, this, &CaretOverlay::restart);
        } else if (auto *text = qobject_cast<QTextEdit *>(editor)) {
            connect(text, &QTextEdit::cursorPositionChanged, this, &CaretOverlay::restart);
            connect(text, &QTextEdit::textChanged, this, &CaretOverlay::restart);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
            connect(plain, &QPlainTextEdit::cursorPositionChanged, this, &CaretOverlay::restart);
            connect(plain, &QPlainTextEdit::textChanged, this, &CaretOverlay::restart);
            // The plain editor's update requests, which also come on scrolling, repaint the
            // overlay so the caret follows the text.
            connect(plain, &QPlainTextEdit::updateRequest, this, qOverload<>(&QWidget::update));
        }
        show();
        // Raised above the area's existing children; the ChildAdded case raises it again over
        // children added later.
        raise();
        restart();
    }

    void restart()
    {
        // Every restart turns the caret on, so it shows steadily right after a move or edit; the
        // timer runs only while the editor has the focus.
        m_on = true;
        if (m_editor && m_editor->hasFocus() && m_blink.interval() > 0)
            m_blink.start();
        else
            m_blink.stop();
        update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
            // Only the text area's resizes reshape the overlay; the editor's own resizes are
            // ignored.
            if (watched == parentWidget())
                setGeometry(parentWidget()->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (watched == m_editor)
                restart();
            break;
        case QEvent::ChildAdded:
            raise();
            break;
        default:
            break;
        }
        // Events are only observed, never consumed.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        // m_editor is a QPointer, so it reads null once the editor is destroyed, and painting
        // stops.
        if (!m_editor || !m_on || !m_editor->hasFocus() || !hasSelectionFreeCaret())
            return;
        const QRectF caret = caretRect();
        if (caret.isNull())
            return;
        QPainter painter(this);
        // Drawn one pixel wide at the floored horizontal centre of the cursor rectangle; a
        // rectangle from x 10 to 12 gives a line at x 11.
        painter.fillRect(QRectF(std::floor(caret.center().x()), caret.top(), 1, caret.height()),
                         tolviCaretColor(m_manager, m_manager.isDarkAppearance()));
    }

private:
    // Editors show no caret while text is selected or when they are read-only.
    bool hasSelectionFreeCaret() const
    {
        if (auto *line = qobject_cast<QLineEdit *>(m_editor))
            return !line->isReadOnly() && !line->hasSelectedText();
        if (auto *text = qobject_cast<QTextEdit *>(m_editor))
            return !text->isReadOnly() && !text->textCursor().hasSelection();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(m_editor))
            return !plain->isReadOnly() && !plain->textCursor().hasSelection();
        // Any other widget type gets no caret.
        return false;
    }

    // In this overlay's coordinates.
    QRectF caretRect() const
    {
        if (auto *text = qobject_cast<QTextEdit *>(m_editor))
            return text->cursorRect();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(m_editor))
            return plain->cursorRect();
        const QRectF rect = m_editor->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        // The input-method rectangle is in the editor's coordinates; subtracting the overlay's
        // position within the editor moves it into the overlay's own.
        return rect.translated(-QPointF(mapTo(m_editor, QPoint(0, 0))));
    }

    QPointer<QWidget> m_editor;
    TolviThemeManager &m_manager;
    QTimer m_blink;
    bool m_on = true;
};

bool isTextEditor(QWidget *widget)
{
    return qobject_cast<QLineEdit *>(widget) || qobject_cast<QTextEdit *>(widget) ||
           qobject_cast<QPlainTextEdit *>(widget);
}

QWidget *textAreaOf(QWidget *editor)
{
    if (auto *scroll = qobject_cast<QAbstractScrollArea *>(editor))
        return scroll->viewport();
    return editor;
}

void tintCaretOf(QWidget *editor, TolviThemeManager &manager)
{
    QWidget *area = textAreaOf(editor);
    // An existing overlay means this editor was tinted already; returning keeps it at one overlay
    // and one style.
    if (area->findChild<QObject *>(QLatin1String(overlayName), Qt::FindDirectChildrenOnly))
        return;
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        auto *style = new HiddenCaretStyle;
        // Parented to the line edit so the style is deleted with it; each line edit gets its own
        // style, as the header comment explains.
        style->setParent(line);
        line->setStyle(style);
    } else if (auto *text = qobject_cast<QTextEdit *>(editor)) {
        text->setCursorWidth(0);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
        plain->setCursorWidth(0);
    }
    // The overlay is owned by the text area it is created on and ends with it.
    new CaretOverlay(editor, area, manager);
}

// Watches the focus for one themed field: whichever editor takes the focus in the field's
// window gets the accent caret. A child of the field, so it ends with it.
class CaretTinter final : public QObject
{
public:
    CaretTinter(QWidget *field, TolviThemeManager &manager)
        : QObject(field), m_field(field), m_manager(manager)
    {
        setObjectName(QLatin1String(tinterName));
        // Connected with this object as context, so the connection ends when the field, and the
        // tinter with it, is destroyed.
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget *, QWidget *now) { take(now); });
        // An editor that already has the focus when the tinter is made is tinted at once.
        take(QApplication::focusWidget());
    }

private:
    void take(QWidget *now)
    {
        // Any text editor in the same top-level window as the field is tinted, not only those
        // inside the field; focus moving to nothing or to a non-editor is ignored.
        if (now && isTextEditor(now) && now->window() == m_field->window())
            tintCaretOf(now, m_manager);
    }

    QWidget *m_field;
    TolviThemeManager &m_manager;
};

void applyTint(QWidget *field, TolviThemeManager &manager)
{
    QPalette palette = field->palette();
    const QColor accent = tolviCaretColor(manager, manager.isDarkAppearance());
    palette.setColor(QPalette::Highlight, accent);
    // Selected text gets a foreground that contrasts with the accent.
    palette.setColor(QPalette::HighlightedText,
                     Rgba::fromQColor(accent).tolviContrastingForeground().toQColor());
    field->setPalette(palette);
}

} // namespace

void tolviThemedCaret(QWidget *field)
{
    tolviThemedCaret(field, TolviThemeManager::shared());
}

void tolviThemedCaret(QWidget *field, TolviThemeManager &manager)
{
    // A null field, or one that already has a tinter, returns early, so a second call adds no
    // second connection or tinter.
    if (!field ||
        field->findChild<QObject *>(QLatin1String(tinterName), Qt::FindDirectChildrenOnly))
        return;
    applyTint(field, manager);
    // With the field as context, the re-tint stops when the field is destroyed.
    QObject::connect(&manager, &TolviThemeManager::changed, field,
                     [field, &manager] { applyTint(field, manager); });
    new CaretTinter(field, manager);
}

} // namespace tolvi
