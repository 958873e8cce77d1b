#include "DesignSystem/TolviConfirmationSheet.h"

#include "DesignSystem/TolviModalFooter.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tolvi {

namespace {

constexpr int cardWidth = 320;
constexpr int cardPadding = 20;
constexpr qreal cardRadius = TolviTheme::CornerRadius::large;
// The button's own corner radius widened by the ring's distance from it.
constexpr qreal focusRingRadius = 8.5;

// The card of the question: the theme's card colour inside its border.
class SheetCard final : public QWidget
{
public:
    SheetCard(TolviThemeManager &manager, QWidget *parent) : QWidget(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("TolviConfirmationCard"));
        connect(&m_manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
    }

    // Null while neither button has the focus.
    void setFocusedButton(QWidget *button)
    {
        m_focusedButton = button;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool isDark = m_manager.isDarkAppearance();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = TolviTheme::Background::card.resolve(m_manager, isDark).toQColor();
        fill.setAlpha(255);
        painter.setPen(QPen(TolviTheme::Border::panel.resolve(m_manager, isDark).toQColor(), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius,
                                cardRadius);
        // The ring of the button the keyboard is on, in the theme's accent: the user sees what
        // Return and Space press.
        if (m_focusedButton) {
            constexpr qreal gap = 2.5;
            const QRectF ring = QRectF(m_focusedButton->geometry()).adjusted(-gap, -gap, gap, gap);
            QColor accent = m_manager.effectiveAccentColor();
            accent.setAlphaF(0.9f);
            painter.setPen(QPen(accent, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(ring, focusRingRadius, focusRingRadius);
        }
    }

private:
    TolviThemeManager &m_manager;
    QPointer<QWidget> m_focusedButton;
};

} // namespace

TolviConfirmationSheet::TolviConfirmationSheet(QWidget *host, const Content &content,
                                               qreal cornerRadius)
    : TolviConfirmationSheet(host, content, TolviThemeManager::shared(), cornerRadius)
{
}

TolviConfirmationSheet::TolviConfirmationSheet(QWidget *host, const Content &content,
                                               TolviThemeManager &manager, qreal cornerRadius)
    : QWidget(host->window()), m_manager(manager), m_cornerRadius(cornerRadius)
{
    setObjectName(QStringLiteral("TolviConfirmationSheet"));
    // A click beside the card keeps the focus on the button that has it.
    setFocusPolicy(Qt::NoFocus);

    m_card = new SheetCard(manager, this);
    m_card->setFixedWidth(cardWidth);
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.25f));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    m_card->setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding - 4);
    column->setSpacing(6);
    m_title = new QLabel(content.title, m_card);
    m_title->setWordWrap(true);
    m_title->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body, QFont::DemiBold));
    m_message = new QLabel(content.message, m_card);
    m_message->setWordWrap(true);
    m_message->setFont(TolviTheme::systemFont(12));
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addSpacing(12);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new TolviThemedButton(TolviThemedButton::Style::regular, QStringLiteral("Cancel"),
                                     manager, m_card);
    m_action = new TolviThemedButton(TolviThemedButton::Style::destructive, content.action, manager,
                                     m_card);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &TolviConfirmationSheet::cancel);
    connect(m_action, &QPushButton::clicked, this, &TolviConfirmationSheet::confirm);
    // The keyboard moves between the two buttons (the sheet's event filter keeps it there);
    // Cancel has it first, so Return never destroys anything unasked.
    for (QPushButton *button :
         {static_cast<QPushButton *>(m_cancel), static_cast<QPushButton *>(m_action)}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
    }

    connect(&m_manager, &TolviThemeManager::changed, this, &TolviConfirmationSheet::applyTheme);
    applyTheme();

    QWidget *window = parentWidget();
    window->installEventFilter(this);
    setGeometry(window->rect());
    m_previousFocus = window->focusWidget();
    show();
    raise();
    m_cancel->setFocus(Qt::OtherFocusReason);
}

QString TolviConfirmationSheet::title() const
{
    return m_title->text();
}

void TolviConfirmationSheet::setTitle(const QString &title)
{
    m_title->setText(title);
    placeCard();
}

QString TolviConfirmationSheet::message() const
{
    return m_message->text();
}

void TolviConfirmationSheet::confirm()
{
    finish(true);
}

void TolviConfirmationSheet::cancel()
{
    finish(false);
}

void TolviConfirmationSheet::finish(bool confirmed)
{
    if (m_answered)
        return;
    m_answered = true;
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    emit finished(confirmed);
    deleteLater();
}

void TolviConfirmationSheet::applyTheme()
{
    const bool isDark = m_manager.isDarkAppearance();
    auto tint = [](QLabel *label, const QColor &colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    };
    tint(m_title, TolviTheme::TextColor::primary.resolve(m_manager, isDark).toQColor());
    tint(m_message, TolviTheme::TextColor::secondary.resolve(m_manager, isDark).toQColor());
    update();
}

void TolviConfirmationSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The window behind the question is dimmed: it is still there, but not what to act on.
    const QColor dim = QColor::fromRgbF(0, 0, 0, m_manager.isDarkAppearance() ? 0.4f : 0.22f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, dim);
}

void TolviConfirmationSheet::resizeEvent(QResizeEvent *)
{
    placeCard();
}

void TolviConfirmationSheet::placeCard()
{
    // The wrapped title and message decide the card's height at its fixed width.
    QLayout *layout = m_card->layout();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth)
                                                   : layout->totalSizeHint().height();
    m_card->setGeometry((width() - cardWidth) / 2, (this->height() - height) / 2, cardWidth,
                        height);
}

void TolviConfirmationSheet::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a focused button (it was taken elsewhere), the answer is the safe one.
        cancel();
        return;
    default:
        // Nothing under the sheet takes keys while it asks.
        event->accept();
    }
}

void TolviConfirmationSheet::mousePressEvent(QMouseEvent *event)
{
    // A press beside the card answers nothing and reaches nothing below.
    event->accept();
}

bool TolviConfirmationSheet::focusNextPrevChild(bool)
{
    // Tab would carry the focus to the window under the sheet: it stays on the two buttons.
    moveFocusToOtherButton();
    return true;
}

void TolviConfirmationSheet::moveFocusToOtherButton()
{
    QPushButton *next = m_cancel->hasFocus() ? static_cast<QPushButton *>(m_action) : m_cancel;
    next->setFocus(Qt::TabFocusReason);
}

bool TolviConfirmationSheet::handleButtonKey(QPushButton *button, QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveFocusToOtherButton();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return presses the focused button, as Space does (the button's own key).
        if (!event->isAutoRepeat())
            button->click();
        return true;
    case Qt::Key_Escape:
        cancel();
        return true;
    default:
        return false;
    }
}

bool TolviConfirmationSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // A window closed under the question takes the question with it: it never comes back
        // with a sheet still waiting. (A minimised window hides only on its own: not here.)
        if (event->type() == QEvent::Hide && !event->spontaneous())
            cancel();
        return QWidget::eventFilter(watched, event);
    }
    auto *button = qobject_cast<QPushButton *>(watched);
    if (button && (button == m_cancel || button == m_action)) {
        switch (event->type()) {
        case QEvent::KeyPress:
            return handleButtonKey(button, static_cast<QKeyEvent *>(event));
        case QEvent::FocusIn:
            static_cast<SheetCard *>(m_card)->setFocusedButton(button);
            break;
        case QEvent::FocusOut:
            if (!m_cancel->hasFocus() && !m_action->hasFocus())
                static_cast<SheetCard *>(m_card)->setFocusedButton(nullptr);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvi
