#pragma once

#include "DesignSystem/TolviThemeDefinition.h"
#include "settings/ThemePreviewPalette.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

class QVariantAnimation;

namespace tolvi {

class TolviThemeManager;
class ThemeCard;

// What a theme card does when clicked. onEdit and onDelete are set only for imported themes;
// each of their buttons exists only while its action is set.
struct ThemeCardActions
{
    std::function<void()> onSelect;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
};

// The edit or remove button of a card: shown while the pointer is over the card, and
// taking no clicks otherwise, so that a click where it hides selects the theme.
class ThemeCardButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look {
        overlay, // white symbol on a dark disc, over the grid card's drawing
        plain,   // the symbol alone in the theme's secondary text colour
    };

    ThemeCardButton(const QString &symbol, Look look, ThemeCard &card);
    const QString &symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    Look m_look;
    ThemeCard &m_card;
};

// A card that shows one theme in its own colours and selects it on a click anywhere. The
// active and hovered borders are drawn in the accent of the theme applied to the program;
// the idle border in the previewed theme's own border colour.
class ThemeCard : public QAbstractButton
{
    Q_OBJECT
public:
    struct Border
    {
        QColor color;
        qreal width;
    };

    const TolviThemeDefinition &theme() const { return m_theme; }
    bool isActive() const { return m_isActive; }
    const ThemePreviewPalette &previewPalette() const { return m_palette; }
    const ThemeCardActions &actions() const { return m_actions; }
    // Takes new values in place, keeping the pointer state.
    void setContent(TolviThemeDefinition theme, bool isActive, ThemeCardActions actions,
                    ThemePreviewPalette palette);

    // The pointer is over the card. The buttons and the active mark follow with a short
    // spring; the buttons take clicks exactly while this is true.
    bool isHovering() const { return m_isHovering; }
    void setHovering(bool hovering);
    // 0 at rest, 1 while hovered; what the hover buttons are drawn at.
    qreal hoverOpacity() const { return m_hoverOpacity; }

    // Present only while the action is set.
    ThemeCardButton *editButton() const { return m_edit; }
    ThemeCardButton *removeButton() const { return m_remove; }

    Border border() const;

    static inline const QString editHelp = QStringLiteral("Edit this imported theme");
    static inline const QString removeHelp = QStringLiteral("Remove this imported theme");

protected:
    ThemeCard(ThemeCardButton::Look buttonLook, TolviThemeDefinition theme, bool isActive,
              ThemeCardActions actions, ThemePreviewPalette palette, TolviThemeManager &manager,
              QWidget *parent);

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    virtual void placeButtons() = 0;

    // The name in its font and colour, cut at the end when it does not fit.
    void paintName(QPainter &painter, const QRectF &box) const;
    void paintActiveMark(QPainter &painter, const QPointF &topLeft, qreal opacity = 1) const;
    void paintBorder(QPainter &painter, const QRectF &rect, qreal radius) const;
    QFont nameFont() const;
    TolviThemeManager &manager() const { return m_manager; }

private:
    void rebuildButtons();
    void setHoverOpacity(qreal opacity);

    ThemeCardButton::Look m_buttonLook;
    TolviThemeDefinition m_theme;
    bool m_isActive;
    ThemeCardActions m_actions;
    ThemePreviewPalette m_palette;
    TolviThemeManager &m_manager;
    bool m_isHovering = false;
    qreal m_hoverOpacity = 0;
    QVariantAnimation *m_hoverAnimation;
    QPointer<ThemeCardButton> m_edit;
    QPointer<ThemeCardButton> m_remove;
};

// The card of the grid: the miniature panel over a name row, corners of radius 10, and the
// edit and remove buttons in the top-right corner while hovered.
class ThemePreviewCard : public ThemeCard
{
    Q_OBJECT
public:
    ThemePreviewCard(TolviThemeDefinition theme, bool isActive, ThemeCardActions actions,
                     ThemePreviewPalette palette, TolviThemeManager &manager,
                     QWidget *parent = nullptr)
        : ThemeCard(ThemeCardButton::Look::overlay, std::move(theme), isActive, std::move(actions),
                    std::move(palette), manager, parent)
    {
    }

    static constexpr qreal cornerRadius = 10;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void placeButtons() override;
};

// The card of the compact list: three colour dots, the name and, at the trailing end, the
// active mark, which gives way to the edit and remove buttons while hovered.
class CompactThemeCard : public ThemeCard
{
    Q_OBJECT
public:
    CompactThemeCard(TolviThemeDefinition theme, bool isActive, ThemeCardActions actions,
                     ThemePreviewPalette palette, TolviThemeManager &manager,
                     QWidget *parent = nullptr)
        : ThemeCard(ThemeCardButton::Look::plain, std::move(theme), isActive, std::move(actions),
                    std::move(palette), manager, parent)
    {
    }

    static constexpr qreal cornerRadius = 8;
    QSize sizeHint() const override;
    // Where the name is drawn: what is left between the dots and the trailing slot.
    QRectF nameBox() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void placeButtons() override;
};

} // namespace tolvi
