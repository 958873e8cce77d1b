/*
 * Shared pieces of the preview pane: a placeholder symbol, a painter for framed pictures, palette
 * and scroll-bar style helpers, a one-line label that cuts its text to its width, the colour card,
 * and a badge over a title. Each themed widget keeps a reference to the theme manager and resolves
 * its colours through it, either in applyTheme or at paint time. After a theme change, applyTheme
 * or update is enough. The colour card places its caption in resizeEvent from the same cardRect
 * that paintEvent draws, so the caption and the painted card stay aligned.
 */
#include "FeatureHistoryUI/preview/PreviewParts.h"

#include "DesignSystem/Rgba.h"
#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/SymbolView.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tolvi {

namespace {

// Edge of the plain placeholder symbol in px. The badge uses it too when it is not on a circle, so
// both fallbacks have the same size.
constexpr int placeholderEdge = 32;

} // namespace

SymbolView *makePlaceholderSymbol(const QString &symbol, TolviThemeManager &manager,
                                  QWidget *parent)
{
    auto *view =
        new SymbolView(symbol, placeholderEdge, TolviTheme::TextColor::secondary, manager, parent);
    view->fillAvailableSpace();
    return view;
}

void paintFramedMedia(QPainter &painter, const QRectF &box, qreal radius,
                      TolviThemeManager &manager, const std::function<void()> &paintContent)
{
    QPainterPath rounded;
    rounded.addRoundedRect(box, radius, radius);
    // The content is painted under the rounded clip inside save and restore. The clip is gone
    // before the border is drawn, and the caller's painter keeps its state except for the pen and
    // brush set below.
    painter.save();
    painter.setClipPath(rounded);
    paintContent();
    painter.restore();
    const QColor border =
        TolviTheme::Border::card.resolve(manager, manager.isDarkAppearance()).toQColor();
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1 px pen wholly inside the box, so the border is not half cut
    // off at the edge. The radius shrinks by the same half pixel, which keeps the curve parallel
    // to the clip.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

void setLabelColor(QWidget *label, const QColor &color)
{
    // Both WindowText and Text are set, so plain labels and text-style widgets both take the
    // colour.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QString thinScrollBarStyle(const QColor &handle)
{
    // The handle colour is written as #AARRGGBB so its alpha is kept. The zero-height add-line and
    // sub-line remove the arrow buttons, and the transparent pages hide the track.
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 2px 2px 0; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: "
               "24px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: "
               "transparent; }")
        .arg(handle.name(QColor::HexArgb));
}

ElidingLabel::ElidingLabel(QWidget *parent) : QLabel(parent)
{
    // A fixed vertical policy keeps the label one line high. The free width lets the layout narrow
    // it, and the text is then cut to fit.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidingLabel::setFullText(const QString &text)
{
    // The same value again (most metadata rows, from one item to the next) needs no new
    // layout of the block it sits in.
    if (text == m_fullText)
        return;
    m_fullText = text;
    updateShownText();
    // sizeHint depends on the full text's width, so the layout must be told it changed.
    updateGeometry();
}

void ElidingLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    // The mode does not change sizeHint, so only the shown text is redone.
    updateShownText();
}

QSize ElidingLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The hint is the uncut width plus 2 px, which leaves room for the width() - 1 used when
    // cutting. For example, a 100 px text hints 102 px, is cut against 101 and so shows in full.
    return QSize(metrics.horizontalAdvance(m_fullText) + 2, metrics.height());
}

QSize ElidingLabel::minimumSizeHint() const
{
    // A zero minimum width lets a layout squeeze the label. The text is then cut instead of
    // forcing its row wider.
    return QSize(0, QFontMetrics(font()).height());
}

void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A new width may need more or less of the text cut.
    updateShownText();
}

void ElidingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // New font metrics change where the text must be cut.
    if (event->type() == QEvent::FontChange)
        updateShownText();
}

void ElidingLabel::updateShownText()
{
    // The text is cut against one pixel less than the width, clamped at zero for a label narrower
    // than 1 px.
    const QString shown =
        QFontMetrics(font()).elidedText(m_fullText, m_mode, std::max(0, width() - 1));
    // setText runs only when the result differs, so a resize that cuts at the same place does not
    // set the text again.
    if (shown != text())
        setText(shown);
    // The tooltip carries the full text only while it is cut. An empty tooltip clears one left
    // from an earlier, longer text.
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}

PreviewColorCard::PreviewColorCard(TolviThemeManager &manager, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_caption(new QLabel(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(TolviTheme::FontSize::body);
    font.setWeight(QFont::Medium);
    m_caption->setFont(font);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Plain text, so markup in the copied text is shown as typed.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    // Gives the caption its colour from the start, before any theme change.
    applyTheme();
}

void PreviewColorCard::setColorText(const QString &text)
{
    m_caption->setText(text);
    const std::optional<Rgba> parsed = Rgba::fromTolviColorCode(text);
    // Text that does not parse leaves m_parsed empty, and swatchColor then falls back to the
    // colour category's tint.
    m_parsed = parsed ? std::optional<QColor>(parsed->toQColor()) : std::nullopt;
    // Called directly with null, which the override ignores, because a new caption can wrap to
    // another height. That moves cardRect and so the caption's geometry.
    resizeEvent(nullptr);
    update();
}

QColor PreviewColorCard::swatchColor() const
{
    if (m_parsed)
        return *m_parsed;
    return TolviTheme::Category::color.resolve(m_manager, m_manager.isDarkAppearance()).toQColor();
}

QRectF PreviewColorCard::cardRect() const
{
    // The caption's wrapped height at the inner width (the card less 8 px each side), plus 24 px
    // for the 12 px gaps above and below. The max with one line plus 24 stops a short or empty
    // caption from shrinking the card below one line.
    const qreal captionHeight = m_caption->heightForWidth(int(cardWidth) - 16) + 24;
    const qreal height =
        swatchHeight + std::max<qreal>(captionHeight, m_caption->fontMetrics().height() + 24);
    // The card is always centred horizontally. It is centred vertically only when it fits;
    // otherwise it is pinned to the top so its start stays in view. For example, a one-line
    // caption 20 px high gives 160 + 44 = 204 px, and in a 400 × 300 widget the card sits at (100,
    // 48).
    return QRectF(width() / 2.0 - cardWidth / 2,
                  height < this->height() ? (this->height() - height) / 2 : 0, cardWidth, height);
}

void PreviewColorCard::applyTheme()
{
    // Only the caption's palette needs setting here. The swatch, background and border are
    // resolved in paintEvent, so update is enough for them.
    setLabelColor(
        m_caption,
        TolviTheme::TextColor::primary.resolve(m_manager, m_manager.isDarkAppearance()).toQColor());
    update();
}

void PreviewColorCard::resizeEvent(QResizeEvent *)
{
    const QRectF card = cardRect();
    // The caption sits 12 px below the swatch and 8 px in from each side. Its height is the card
    // less the swatch and the 24 px of gaps, the same sums cardRect uses.
    m_caption->setGeometry(QRectF(card.left() + 8, card.top() + swatchHeight + 12, cardWidth - 16,
                                  card.height() - swatchHeight - 24)
                               .toRect());
}

void PreviewColorCard::paintEvent(QPaintEvent *)
{
    const bool dark = m_manager.isDarkAppearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);

    // The card shadow: black at 0.1, 5 px soft, 2 px down, faded out over its radius.
    const TolviTheme::ShadowStyle shadow = TolviTheme::Shadow::card;
    // Rings go from the outermost step inward. Each is the offset card grown by `step` px, with
    // the card shape cut out so the shadow never darkens the card. The alpha per ring is
    // 2·opacity/(r+1)·(1 − step/(r+1)); with r = 5 and opacity 0.1, step 5 gets about 0.0056 and
    // step 1 about 0.028. The rings overlap, so pixels near the card gather every ring's alpha. A
    // radius below 1 draws no shadow.
    for (int step = int(shadow.radius); step >= 1; --step) {
        QPainterPath ring;
        const QRectF grown = card.translated(shadow.x, shadow.y).adjusted(-step, -step, step, step);
        ring.addRoundedRect(grown, radius + step, radius + step);
        QColor colour = shadow.color();
        colour.setAlphaF(float(shadow.opacity * 2 / (shadow.radius + 1) *
                               (1 - double(step) / (shadow.radius + 1))));
        painter.fillPath(ring.subtracted(shape), colour);
    }

    painter.save();
    // Both fills run under the card clip. The swatch's top corners therefore follow the card's
    // rounding, and its bottom edge stays square where the caption area begins.
    painter.setClipPath(shape);
    painter.fillRect(card, TolviTheme::Background::card.resolve(m_manager, dark).toQColor());
    painter.fillRect(QRectF(card.topLeft(), QSizeF(cardWidth, swatchHeight)), swatchColor());
    painter.restore();

    const QColor border = TolviTheme::Border::card.resolve(m_manager, dark).toQColor();
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel, as in paintFramedMedia, so the hairline lies inside the card.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

// Paints the first case that applies: a set icon (only when not on a circle), the named symbol in
// the secondary colour, or the file tint at 0.12 as a disc under a 30 px symbol in the full tint.
// `icon` is public so that setIcon can assign it directly, and it is never drawn on a circle.
class PreviewBadgeAndTitle::Badge : public QWidget
{
public:
    Badge(const QString &systemName, bool onCircle, TolviThemeManager &manager, QWidget *parent)
        : QWidget(parent), m_systemName(systemName), m_onCircle(onCircle), m_manager(manager)
    {
        const int edge = onCircle ? 72 : placeholderEdge;
        setFixedSize(edge, edge);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = m_manager.isDarkAppearance();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!m_onCircle && !icon.isNull()) {
            icon.paint(&painter, rect());
            return;
        }
        if (!m_onCircle) {
            SymbolGlyphs::paint(
                painter, m_systemName, rect(),
                TolviTheme::TextColor::secondary.resolve(m_manager, dark).toQColor());
            return;
        }
        const Rgba tint = TolviTheme::Category::file.resolve(m_manager, dark);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint.withOpacity(0.12).toQColor());
        painter.drawEllipse(rect());
        // A 30 px square centred in the badge; on the 72 px circle its corner is at (21, 21).
        const QRectF symbol(width() / 2.0 - 15, height() / 2.0 - 15, 30, 30);
        SymbolGlyphs::paint(painter, m_systemName, symbol, tint.toQColor());
    }

public:
    QIcon icon;

private:
    QString m_systemName;
    bool m_onCircle;
    TolviThemeManager &m_manager;
};

PreviewBadgeAndTitle::PreviewBadgeAndTitle(const QString &systemName, bool onCircle,
                                           TolviThemeManager &manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_badge(new Badge(systemName, onCircle, manager, this))
    , m_title(new QLabel(this))
{
    // Equal stretches above and below centre the badge and title as one group in the room offered.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(onCircle ? 16 : 12);
    layout->addStretch(1);
    layout->addWidget(m_badge, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addStretch(1);
    m_title->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyTheme();
}

void PreviewBadgeAndTitle::setIcon(const QIcon &icon)
{
    // A null icon brings the symbol back, because the badge checks isNull each time it paints.
    m_badge->icon = icon;
    m_badge->update();
}

void PreviewBadgeAndTitle::setTitle(const QString &title)
{
    m_title->setText(title);
}

void PreviewBadgeAndTitle::applyTheme()
{
    setLabelColor(
        m_title,
        TolviTheme::TextColor::primary.resolve(m_manager, m_manager.isDarkAppearance()).toQColor());
    // The badge resolves its colours when it paints, so a repaint is all it needs.
    m_badge->update();
}

} // namespace tolvi
