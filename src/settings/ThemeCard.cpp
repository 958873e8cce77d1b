/*
 * Paints the theme cards of the settings. ThemeCard holds the theme, the active flag, the actions
 * and the palette, and owns the optional edit and remove buttons. It also runs one hover animation
 * whose opacity the buttons read as they paint; the compact card's active mark reads it too.
 * Entering or leaving the card flips the hover state, which switches the buttons' mouse
 * transparency and animates the opacity toward 1 or 0. The two subclasses only lay out and paint,
 * and their placeButtons runs on every resize and after the buttons are rebuilt.
 */
#include "settings/ThemeCard.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "settings/ThemeMockupPreview.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace tolvi {

namespace {

// Side of the active checkmark; it also sets the minimum height of the name line.
constexpr qreal markEdge = 11;
constexpr qreal horizontalPadding = 12;
constexpr qreal verticalPadding = 8;
constexpr int overlayButtonEdge = 20;
constexpr qreal overlaySymbolEdge = 10;
constexpr int plainButtonEdge = 12;
constexpr qreal plainSymbolEdge = 10;
constexpr int buttonSpacing = 4;
constexpr int overlayInset = 6;

// Grid card: spacing between the name, the spacer and the mark.
constexpr qreal nameRowSpacing = 4;
// Compact card.
constexpr qreal dotEdge = 10;
constexpr qreal dotSpacing = 3;
constexpr qreal compactSpacing = 8;
constexpr QSizeF trailingBox(26, 11);

// The name line is never shorter than the mark, so a small font cannot make the mark stick out of
// its row.
qreal nameLineHeight(const QFont &font)
{
    return std::max<qreal>(QFontMetricsF(font).height(), markEdge);
}

} // namespace

// --- ThemeCardButton ----------------------------------------------------------------------

ThemeCardButton::ThemeCardButton(const QString &symbol, Look look, ThemeCard &card)
    : QAbstractButton(&card), m_symbol(symbol), m_look(look), m_card(card)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // The card positions the button with move, so the button sets its own size here.
    resize(sizeHint());
}

QSize ThemeCardButton::sizeHint() const
{
    return m_look == Look::overlay ? QSize(overlayButtonEdge, overlayButtonEdge)
                                   : QSize(plainButtonEdge, plainButtonEdge);
}

void ThemeCardButton::paintEvent(QPaintEvent *)
{
    // The opacity comes from the card at paint time, and setHoverOpacity updates each button, so
    // every animation step redraws the fade. At 0 nothing is drawn, so a button is invisible while
    // the card is at rest.
    const qreal opacity = m_card.hoverOpacity();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp<qreal>(opacity, 0, 1));
    const QRectF box(rect());
    if (m_look == Look::overlay) {
        QPainterPath disc;
        disc.addEllipse(box);
        painter.fillPath(disc, QColor::fromRgbF(0, 0, 0, 0.55f));
        SymbolGlyphs::paintCentred(painter, m_symbol, box, overlaySymbolEdge, Qt::white);
    } else {
        SymbolGlyphs::paintCentred(painter, m_symbol, box, plainSymbolEdge,
                                   m_card.previewPalette().textSecondary);
    }
}

// --- ThemeCard ----------------------------------------------------------------------------

ThemeCard::ThemeCard(ThemeCardButton::Look buttonLook, TolviThemeDefinition theme, bool isActive,
                     ThemeCardActions actions, ThemePreviewPalette palette,
                     TolviThemeManager &manager, QWidget *parent)
    : QAbstractButton(parent)
    , m_buttonLook(buttonLook)
    , m_theme(std::move(theme))
    , m_isActive(isActive)
    , m_actions(std::move(actions))
    , m_palette(std::move(palette))
    , m_manager(manager)
    , m_hoverAnimation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(QString());
    m_hoverAnimation->setEasingCurve(
        TolviTheme::Motion::springCurve<TolviTheme::Motion::instant>());
    m_hoverAnimation->setDuration(
        TolviTheme::Motion::springDurationMs<TolviTheme::Motion::instant>());
    // Each animation step stores the new opacity and repaints the card and both buttons.
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setHoverOpacity(value.toReal()); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // onSelect may be empty, in which case a click does nothing.
        if (m_actions.onSelect)
            m_actions.onSelect();
    });
    // Placed at the first resize, once the subclass is whole.
    rebuildButtons();
}

void ThemeCard::setContent(TolviThemeDefinition theme, bool isActive, ThemeCardActions actions,
                           ThemePreviewPalette palette)
{
    // Buttons are rebuilt only when an action appears or disappears. A replaced action that stays
    // set keeps its button, because the click handlers read m_actions at click time.
    const bool buttonsChanged = bool(actions.onEdit) != bool(m_actions.onEdit) ||
                                bool(actions.onDelete) != bool(m_actions.onDelete);
    // The active flag changes the name's font weight, which the size hints measure, so the layout
    // is asked again only when the flag or the name changes.
    const bool sizeChanged = m_isActive != isActive || m_theme.name != theme.name;
    m_theme = std::move(theme);
    m_isActive = isActive;
    m_actions = std::move(actions);
    m_palette = std::move(palette);
    if (buttonsChanged) {
        rebuildButtons();
        placeButtons();
    }
    if (sizeChanged)
        updateGeometry();
    update();
    // Each button draws from the card's palette and opacity, so it is repainted apart from the
    // card.
    for (ThemeCardButton *button : {m_edit.data(), m_remove.data()}) {
        if (button)
            button->update();
    }
}

void ThemeCard::rebuildButtons()
{
    // The QPointers become null once their objects are destroyed, so an action that is now unset
    // leaves its pointer null.
    delete m_edit;
    delete m_remove;
    if (m_actions.onEdit) {
        m_edit = new ThemeCardButton(QStringLiteral("pencil"), m_buttonLook, *this);
        m_edit->setToolTip(editHelp);
        connect(m_edit, &QAbstractButton::clicked, this, [this] {
            if (m_actions.onEdit)
                m_actions.onEdit();
        });
    }
    if (m_actions.onDelete) {
        m_remove = new ThemeCardButton(QStringLiteral("trash.fill"), m_buttonLook, *this);
        m_remove->setToolTip(removeHelp);
        connect(m_remove, &QAbstractButton::clicked, this, [this] {
            if (m_actions.onDelete)
                m_actions.onDelete();
        });
    }
    for (ThemeCardButton *button : {m_edit.data(), m_remove.data()}) {
        if (!button)
            continue;
        // A new button follows the current hover state, so a button rebuilt while the pointer is
        // over the card takes clicks at once.
        button->setAttribute(Qt::WA_TransparentForMouseEvents, !m_isHovering);
        button->show();
    }
}

void ThemeCard::setHovering(bool hovering)
{
    // A repeated enter or leave with no change leaves the running animation untouched.
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    for (ThemeCardButton *button : {m_edit.data(), m_remove.data()}) {
        if (button)
            button->setAttribute(Qt::WA_TransparentForMouseEvents, !hovering);
    }
    // The fade restarts from the present opacity, so leaving halfway through a fade-in fades back
    // from where it stood instead of jumping.
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hoverOpacity);
    m_hoverAnimation->setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation->start();
    update();
}

void ThemeCard::setHoverOpacity(qreal opacity)
{
    m_hoverOpacity = opacity;
    update();
    for (ThemeCardButton *button : {m_edit.data(), m_remove.data()}) {
        if (button)
            button->update();
    }
}

ThemeCard::Border ThemeCard::border() const
{
    // The accent comes from the theme applied to the program through the manager, not from the
    // previewed palette.
    const QColor accent =
        TolviTheme::Border::selectedCard.resolve(m_manager, m_manager.isDarkAppearance())
            .toQColor();
    // Active wins over hover. A hovered inactive card gets the accent at 45% of its alpha, so an
    // opaque accent is drawn at alpha 0.45.
    if (m_isActive)
        return {accent, TolviTheme::BorderWidth::selected};
    if (m_isHovering) {
        QColor faint = accent;
        faint.setAlphaF(faint.alphaF() * 0.45f);
        return {faint, TolviTheme::BorderWidth::normal};
    }
    return {m_palette.border, TolviTheme::BorderWidth::normal};
}

void ThemeCard::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void ThemeCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void ThemeCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeButtons();
}

QFont ThemeCard::nameFont() const
{
    return TolviTheme::systemFont(TolviTheme::FontSize::body, m_isActive
                                                                  ? TolviTheme::FontWeight::heading
                                                                  : TolviTheme::FontWeight::body);
}

void ThemeCard::paintName(QPainter &painter, const QRectF &box) const
{
    // A width of zero or less, as nameBox gives when the buttons leave no room, draws no name at
    // all.
    if (box.width() <= 0)
        return;
    const QFont font = nameFont();
    const QString text = QFontMetricsF(font).elidedText(m_theme.name, Qt::ElideRight, box.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(m_palette.textPrimary);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void ThemeCard::paintActiveMark(QPainter &painter, const QPointF &topLeft, qreal opacity) const
{
    if (opacity <= 0)
        return;
    painter.save();
    // The mark's opacity multiplies the painter's present opacity and is capped at 1.
    painter.setOpacity(painter.opacity() * std::min<qreal>(opacity, 1));
    SymbolGlyphs::paint(painter, QStringLiteral("checkmark.circle"),
                        QRectF(topLeft, QSizeF(markEdge, markEdge)), m_palette.accent);
    painter.restore();
}

void ThemeCard::paintBorder(QPainter &painter, const QRectF &rect, qreal radius) const
{
    const Border look = border();
    QPen pen(look.color, look.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inside the outline: the stroke's centre lies half its width in.
    const qreal half = look.width / 2;
    // With a width of 2 and a radius of 10, the rectangle is inset by 1 on each side with radius
    // 9, so the stroke's outer edge follows the card's outline.
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius - half, radius - half);
    painter.restore();
}

// --- ThemePreviewCard ---------------------------------------------------------------------

int ThemePreviewCard::heightForWidth(int) const
{
    // The height does not depend on the width. It is the fixed drawing height plus the name row:
    // the line height with 8 above and below, rounded up. A line height of 17 gives drawingHeight
    // + 33.
    return ThemeMockupPreview::drawingHeight +
           int(std::ceil(2 * verticalPadding + nameLineHeight(nameFont())));
}

QSize ThemePreviewCard::sizeHint() const
{
    return {170, heightForWidth(170)};
}

void ThemePreviewCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath outline;
    outline.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.save();
    // The clip trims the drawing and the name row fill to the rounded corners. The border is
    // painted after restore, outside the clip, so its stroke is not cut.
    painter.setClipPath(outline);
    ThemeMockupPreview::paint(
        painter, QRectF(0, 0, bounds.width(), ThemeMockupPreview::drawingHeight), previewPalette());
    const QRectF nameRow(0, ThemeMockupPreview::drawingHeight, bounds.width(),
                         bounds.height() - ThemeMockupPreview::drawingHeight);
    painter.fillRect(nameRow, previewPalette().card);
    const QRectF content =
        nameRow.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    qreal nameRight = content.right();
    if (isActive()) {
        // The mark sits at the right edge of the content, centred vertically, and the name stops 4
        // before it.
        const QPointF mark(content.right() - markEdge, content.center().y() - markEdge / 2);
        paintActiveMark(painter, mark);
        nameRight = mark.x() - nameRowSpacing;
    }
    paintName(painter,
              QRectF(content.left(), content.top(), nameRight - content.left(), content.height()));
    painter.restore();
    paintBorder(painter, bounds, cornerRadius);
}

void ThemePreviewCard::placeButtons()
{
    // Buttons are laid out from the right: remove goes first at inset 6, then edit to its left
    // with a gap of 4. At width 170 with 20-pixel buttons, remove spans 144 to 164 and edit spans
    // 120 to 140.
    int right = width() - overlayInset;
    for (ThemeCardButton *button : {removeButton(), editButton()}) {
        if (!button)
            continue;
        button->move(right - button->width(), overlayInset);
        right -= button->width() + buttonSpacing;
    }
}

// --- CompactThemeCard ---------------------------------------------------------------------

QSize CompactThemeCard::sizeHint() const
{
    // The height is the padding plus whichever is taller, the name line or a dot, rounded up.
    return {180,
            int(std::ceil(2 * verticalPadding + std::max(nameLineHeight(nameFont()), dotEdge)))};
}

QRectF CompactThemeCard::nameBox() const
{
    // The name starts after the padding and room for three dots with two gaps, plus spacing: 12 +
    // 30 + 6 + 8 = 56.
    const qreal left = horizontalPadding + 3 * dotEdge + 2 * dotSpacing + compactSpacing;
    qreal right = width() - horizontalPadding;
    // With any button, a fixed 26-wide trailing box is kept free; with no buttons, an active card
    // keeps only the mark's 11. At width 180 with buttons, right is 180 - 12 - 26 - 8 = 134, so
    // the name gets 78.
    if (editButton() || removeButton())
        right -= trailingBox.width() + compactSpacing;
    else if (isActive())
        right -= markEdge + compactSpacing;
    // The width is clamped at 0, so on a narrow card the box is empty and paintName skips it.
    return QRectF(left, verticalPadding, std::max<qreal>(0, right - left),
                  height() - 2 * verticalPadding);
}

void CompactThemeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath outline;
    outline.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.fillPath(outline, previewPalette().window);

    const qreal centreY = bounds.center().y();
    qreal x = horizontalPadding;
    for (const QColor &chip : previewPalette().chips) {
        QPainterPath dot;
        dot.addEllipse(QRectF(x, centreY - dotEdge / 2, dotEdge, dotEdge));
        painter.fillPath(dot, chip);
        x += dotEdge + dotSpacing;
    }
    paintName(painter, nameBox());

    const bool hasButtons = editButton() || removeButton();
    if (isActive()) {
        // Without buttons the mark sits in the trailing slot; with them it shares their place
        // and gives way while the pointer is over the card.
        qreal markCentreX = bounds.width() - horizontalPadding - markEdge / 2;
        if (hasButtons) {
            // With both buttons the mark centres on their joined span. At width 180, remove sits
            // at x 156 and edit at x 140, both 12 wide, so the span runs from 140 to 168 and the
            // mark centres at 154.
            const QRect buttons = editButton() && removeButton()
                                      ? editButton()->geometry().united(removeButton()->geometry())
                                      : (editButton() ? editButton() : removeButton())->geometry();
            markCentreX = QRectF(buttons).center().x();
        }
        // With buttons, the mark's opacity is 1 minus the hover opacity, so it fades out exactly
        // as the buttons fade in.
        paintActiveMark(painter, QPointF(markCentreX - markEdge / 2, centreY - markEdge / 2),
                        hasButtons ? 1 - hoverOpacity() : 1);
    }
    paintBorder(painter, bounds, cornerRadius);
}

void CompactThemeCard::placeButtons()
{
    // The order is the same as the grid card's, right to left, but inside the horizontal padding
    // and centred vertically in the card.
    int right = width() - int(horizontalPadding);
    for (ThemeCardButton *button : {removeButton(), editButton()}) {
        if (!button)
            continue;
        button->move(right - button->width(), (height() - button->height()) / 2);
        right -= button->width() + buttonSpacing;
    }
}

} // namespace tolvi
