#pragma once

#include "DesignSystem/ThemedTint.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace tolvi {

class TolviThemeManager;

// One line of text in a themed tint, as wide as the text; it repaints when the theme or the
// appearance changes. Clicks pass through it.
class ThemedText : public QWidget
{
    Q_OBJECT
public:
    ThemedText(QString text, QFont font, ThemedTint tint, TolviThemeManager &manager,
               QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QString text() const { return m_text; }
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    ThemedTint m_tint;
    TolviThemeManager &m_manager;
};

} // namespace tolvi
