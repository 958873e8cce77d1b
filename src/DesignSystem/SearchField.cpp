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

namespace tolvi {

SearchField::SearchField(const QString &placeholder, const Look &look, TolviThemeManager &manager,
                         QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_look(look)
    , m_layout(new QHBoxLayout(this))
    , m_lineEdit(new QLineEdit(this))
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
    palette.setColor(QPalette::PlaceholderText,
                     TolviTheme::TextColor::secondary.resolve(m_manager, dark)
                         .withOpacity(m_look.placeholderOpacity)
                         .toQColor());
    m_lineEdit->setPalette(palette);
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
