#include "DesignSystem/SearchField.h"

#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/SymbolView.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "DesignSystem/TolviThemedCaret.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tolvi {

namespace {

// A line edit whose placeholder is never cut: where the row leaves it less room than the
// placeholder needs at the field's size (a badge beside it, a desktop font wider than the one
// the sizes were chosen with), the placeholder alone is drawn a little smaller, down to
// `smallestShrink` pixels below the field's size; only beyond that is it elided. Typed text
// keeps the field's size.
class FittedPlaceholderEdit final : public QLineEdit
{
public:
    static constexpr int smallestShrink = 3;

    using QLineEdit::QLineEdit;

    void setPlaceholderColor(const QColor &color)
    {
        m_placeholderColor = color;
        // The line edit's own placeholder is left out: this one is drawn over it.
        QPalette palette = this->palette();
        palette.setColor(QPalette::PlaceholderText, Qt::transparent);
        setPalette(palette);
        update();
    }

    QColor placeholderColor() const { return m_placeholderColor; }

    // The same room the line edit gives its text (its two-pixel margins included).
    QRect placeholderRoom() const
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        return style()
            ->subElementRect(QStyle::SE_LineEditContents, &option, this)
            .marginsRemoved(textMargins())
            .adjusted(2, 0, -2, 0);
    }

    QFont placeholderFont() const
    {
        QFont fitted = font();
        const int fieldSize = fitted.pixelSize();
        const int room = placeholderRoom().width();
        for (int size = fieldSize; size >= fieldSize - smallestShrink && size > 0; --size) {
            fitted.setPixelSize(size);
            if (QFontMetrics(fitted).horizontalAdvance(placeholderText()) <= room)
                break;
        }
        return fitted;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLineEdit::paintEvent(event);
        if (!text().isEmpty() || placeholderText().isEmpty())
            return;
        const QRect room = placeholderRoom();
        const QFont fitted = placeholderFont();
        QPainter painter(this);
        painter.setFont(fitted);
        painter.setPen(m_placeholderColor);
        painter.drawText(
            room, int(Qt::AlignVCenter) | int(alignment() & Qt::AlignHorizontal_Mask),
            QFontMetrics(fitted).elidedText(placeholderText(), Qt::ElideRight, room.width()));
    }

private:
    QColor m_placeholderColor;
};

} // namespace

SearchField::SearchField(const QString &placeholder, const Look &look, TolviThemeManager &manager,
                         QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_look(look)
    , m_layout(new QHBoxLayout(this))
    , m_lineEdit(new FittedPlaceholderEdit(this))
    , m_clearButton(new SymbolButton(QStringLiteral("xmark.circle.fill"), look.clearEdge,
                                     TolviTheme::TextColor::secondary, manager, this))
{
    m_layout->setContentsMargins(look.margins);
    m_layout->setSpacing(look.spacing);
    auto *magnifier = new SymbolView(QStringLiteral("magnifyingglass"), look.symbolEdge,
                                     TolviTheme::TextColor::secondary, manager, this);
    magnifier->setFixedSize(look.symbolBox);
    m_layout->addWidget(magnifier);

    m_lineEdit->setPlaceholderText(placeholder);
    m_lineEdit->setFrame(false);
    m_lineEdit->setFont(look.font);
    if (!look.onCard) {
        // Bare, the field keeps none of the application style's frame room either, so its
        // row is only as tall as the text.
        m_lineEdit->setStyleSheet(
            QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    }
    recolour();
    connect(&manager, &TolviThemeManager::changed, this, &SearchField::recolour);
    tolviThemedCaret(m_lineEdit, manager);
    m_layout->addWidget(m_lineEdit, 1);

    if (look.clearBox.isValid())
        m_clearButton->setFixedSize(look.clearBox);
    m_layout->addWidget(m_clearButton);
}

QColor SearchField::placeholderColor() const
{
    return static_cast<FittedPlaceholderEdit *>(m_lineEdit)->placeholderColor();
}

QFont SearchField::placeholderFont() const
{
    return static_cast<FittedPlaceholderEdit *>(m_lineEdit)->placeholderFont();
}

int SearchField::placeholderRoom() const
{
    return static_cast<FittedPlaceholderEdit *>(m_lineEdit)->placeholderRoom().width();
}

void SearchField::addTrailing(QWidget *widget)
{
    m_layout->addWidget(widget);
}

void SearchField::recolour()
{
    const bool dark = m_manager.isDarkAppearance();
    QPalette palette = m_lineEdit->palette();
    // The field draws no base of its own: the card, or what lies beneath, shows through.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text,
                     TolviTheme::TextColor::primary.resolve(m_manager, dark).toQColor());
    m_lineEdit->setPalette(palette);
    static_cast<FittedPlaceholderEdit *>(m_lineEdit)
        ->setPlaceholderColor(TolviTheme::TextColor::secondary.resolve(m_manager, dark)
                                  .withOpacity(m_look.placeholderOpacity)
                                  .toQColor());
}

void SearchField::paintEvent(QPaintEvent *)
{
    if (!m_look.onCard)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), TolviTheme::CornerRadius::card,
                        TolviTheme::CornerRadius::card);
    painter.fillPath(
        card,
        TolviTheme::Background::card.resolve(m_manager, m_manager.isDarkAppearance()).toQColor());
}

} // namespace tolvi
