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

// The card of the question: the theme's card colour inside its border.
class SheetCard final : public QWidget
{
public:
    SheetCard(TolviThemeManager &manager, QWidget *parent) : QWidget(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("TolviConfirmationCard"));
        connect(&m_manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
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
    }

private:
    TolviThemeManager &m_manager;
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
    setFocusPolicy(Qt::StrongFocus);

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

    connect(&m_manager, &TolviThemeManager::changed, this, &TolviConfirmationSheet::applyTheme);
    applyTheme();

    QWidget *window = parentWidget();
    window->installEventFilter(this);
    setGeometry(window->rect());
    m_previousFocus = window->focusWidget();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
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
    // Tab would carry the focus to the window under the sheet.
    return true;
}

bool TolviConfirmationSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvi
