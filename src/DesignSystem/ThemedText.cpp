/*
 * Paints one line of text in a tint resolved at paint time, and repaints whenever the theme
 * manager reports a change. Its preferred size follows the font metrics of the current text, so a
 * text change asks the layout to recompute before repainting.
 */
#include "DesignSystem/ThemedText.h"

#include "DesignSystem/TolviThemeManager.h"

#include <QPainter>

namespace tolvi {

ThemedText::ThemedText(QString text, QFont font, ThemedTint tint, TolviThemeManager &manager,
                       QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_font(std::move(font))
    , m_tint(tint)
    , m_manager(manager)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void ThemedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The width in sizeHint() depends on the text, so the layout must learn of the change, not
    // just repaint.
    updateGeometry();
    update();
}

QSize ThemedText::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    return QSize(metrics.horizontalAdvance(m_text) + 1, metrics.height());
}

void ThemedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_tint.resolve(m_manager));
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

} // namespace tolvi
