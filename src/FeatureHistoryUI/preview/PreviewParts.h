#pragma once

#include "DesignSystem/TolviTheme.h"

#include <QIcon>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace tolvi {

class SymbolView;
class TolviThemeManager;

// A symbol that stands in while there is nothing to show: 32 px, in the secondary text
// colour, centred in all the room offered.
SymbolView *makePlaceholderSymbol(const QString &symbol, TolviThemeManager &manager,
                                  QWidget *parent);

// A label that shows its text on one line, cut with "…" where the room ends (at the end or
// in the middle), and the whole text as its tooltip when cut.
class ElidingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    void setElideMode(Qt::TextElideMode mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateShownText();

    QString m_fullText;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};

// The colour card: a 160 px swatch over the raw text, 200 px wide, in a rounded card with a
// hairline border and the card shadow, centred in the room offered.
class PreviewColorCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal cardWidth = 200;
    static constexpr qreal swatchHeight = 160;
    static constexpr qreal radius = 10;

    PreviewColorCard(TolviThemeManager &manager, QWidget *parent = nullptr);

    // The swatch is the parsed colour, or the colour kind's tint when the text is none.
    void setColorText(const QString &text);
    QColor swatchColor() const;
    QRectF cardRect() const;
    QLabel *caption() const { return m_caption; }
    void applyTheme();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TolviThemeManager &m_manager;
    QLabel *m_caption;
    std::optional<QColor> m_parsed;
};

// A symbol on a tinted circle (72 px) over a centred, selectable title: the preview of a
// file item naming no file or several, and of a file without a thumbnail.
class PreviewBadgeAndTitle : public QWidget
{
    Q_OBJECT
public:
    // `onCircle` draws the symbol at 30 px on a circle of the tint at 0.12; otherwise it is
    // the plain 32 px placeholder symbol in the secondary colour, 12 px above the title.
    PreviewBadgeAndTitle(const QString &systemName, bool onCircle, TolviThemeManager &manager,
                         QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Drawn in place of the symbol while set (a file type's icon from the icon theme).
    void setIcon(const QIcon &icon);
    QLabel *title() const { return m_title; }
    void applyTheme();

private:
    class Badge;
    TolviThemeManager &m_manager;
    Badge *m_badge;
    QLabel *m_title;
};

// The frame of a picture or a video: what `paintContent` draws is clipped to `box` with
// rounded corners of `radius`, then the card border is drawn 1 px wide inside its edge.
void paintFramedMedia(QPainter &painter, const QRectF &box, qreal radius,
                      TolviThemeManager &manager, const std::function<void()> &paintContent);

// The preview's colour for a themed token, as a palette colour for child widgets.
void setLabelColor(QWidget *label, const QColor &color);

// The panel's thin vertical scroll indicator: a rounded handle in `handle`, without arrows
// or track (a style sheet for a QScrollBar).
QString thinScrollBarStyle(const QColor &handle);

} // namespace tolvi
