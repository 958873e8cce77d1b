/*
 * Lays out the settings window as a fixed-width sidebar of tab buttons beside a detail area that
 * shows one pane at a time. Selecting a tab moves the accent highlight to its button and builds a
 * fresh pane for that tab. A parallel animation then slides the new pane in from a small vertical
 * offset and fades it in, while the old pane slides the other way and fades out. The old pane is
 * deleted once the group finishes, and transitions still running are first jumped to their end.
 * Each sidebar button animates its own hover and selection progress, blending its colours toward
 * the accent's contrasting foreground.
 */
#include "settings/SettingsView.h"

#include "DesignSystem/Rgba.h"
#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "DesignSystem/TolviVibrancyView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/SettingsRows.h"
#include "settings/ShortcutSettingsView.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvi {

namespace {

// The sidebar's width also sets the sidebar buttons' width and the detail area's left edge.
constexpr int sidebarWidth = 180;
// The window manager draws a title bar above the content, so the sidebar starts below a
// small margin rather than under a transparent title bar.
constexpr int sidebarTopPadding = 16;
constexpr int sidebarSidePadding = 8;
constexpr int sidebarSpacing = 4;
// The distance in pixels, up or down, that panes slide during a tab change.
constexpr int driftDistance = 10;

// The sidebar's symbols, drawn in a square.
void paintTabSymbol(QPainter &painter, const char *name, const QRectF &box, const QColor &tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    const QString symbol = QString::fromLatin1(name);
    // Any name other than the two matched here draws the keyboard.
    if (symbol == QLatin1String("gearshape")) {
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen corners alternate between outer (0.95 r) and inner (0.72 r) radii, each a flat
        // edge about 20.5 degrees wide: π/8/2.2 on either side, out of each 22.5-degree step.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal angle = i * std::numbers::pi / teeth;
            const qreal radius = (i % 2 == 0) ? r * 0.95 : r * 0.72;
            const qreal half = std::numbers::pi / teeth / 2.2;
            const QPointF a(c.x() + radius * std::cos(angle - half),
                            c.y() + radius * std::sin(angle - half));
            const QPointF b(c.x() + radius * std::cos(angle + half),
                            c.y() + radius * std::sin(angle + half));
            if (i == 0)
                gear.moveTo(a);
            else
                gear.lineTo(a);
            gear.lineTo(b);
        }
        gear.closeSubpath();
        gear.addEllipse(c, r * 0.32, r * 0.32);
        // Odd-even filling turns the centre circle into a hole.
        gear.setFillRule(Qt::OddEvenFill);
        painter.fillPath(gear, tint);
    } else if (symbol == QLatin1String("paintpalette")) {
        QPainterPath palette;
        palette.addEllipse(QRectF(c.x() - r * 0.95, c.y() - r * 0.8, r * 1.9, r * 1.6));
        QPainterPath holes;
        const qreal dot = r * 0.17;
        for (const QPointF &offset :
             {QPointF(-0.45, -0.2), QPointF(-0.05, -0.45), QPointF(0.4, -0.25)})
            holes.addEllipse(c + offset * r, dot, dot);
        holes.addEllipse(c + QPointF(0.3, 0.35) * r, r * 0.24, r * 0.22);
        // Subtracting cuts three paint wells and a thumb hole out of the oval.
        painter.fillPath(palette.subtracted(holes), tint);
    } else {
        // "command": no Linux keyboard has that key, so the shortcuts are shown by a keyboard,
        // its keys cut out of a rounded body.
        const QRectF body(box.left(), c.y() - r * 0.66, box.width(), r * 1.32);
        QPainterPath keyboard;
        keyboard.addRoundedRect(body, r * 0.24, r * 0.24);
        QPainterPath keys;
        const qreal key = r * 0.26;
        // The step spreads five keys so that the fifth key's right edge lands at 0.25 r from the
        // body's right edge, mirroring the left margin.
        const qreal step = (body.width() - r * 0.5 - key) / 4;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 5; ++column)
                keys.addRect(QRectF(body.left() + r * 0.25 + column * step,
                                    body.top() + r * 0.26 + row * (key + r * 0.16), key, key));
        // The space bar starts at the second column and reaches the right edge of the fifth
        // column's keys.
        keys.addRect(QRectF(body.left() + r * 0.25 + step, body.bottom() - r * 0.26 - key,
                            step * 3 + key, key));
        painter.fillPath(keyboard.subtracted(keys), tint);
    }
    painter.restore();
}

// The accent highlight behind the selected sidebar button.
class SelectionHighlight : public QWidget
{
public:
    SelectionHighlight(TolviThemeManager &manager, QWidget *parent)
        : QWidget(parent), m_manager(manager)
    {
        // Clicks pass through the highlight to the buttons, whatever the stacking order.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_manager.effectiveAccentColor());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    TolviThemeManager &m_manager;
};

// An animation of a progress from 0 to 1 (and back) with the short spring of hovers.
QVariantAnimation *instantSpring(QWidget *owner, qreal &progress)
{
    auto *animation = new QVariantAnimation(owner);
    animation->setDuration(TolviTheme::Motion::springDurationMs<TolviTheme::Motion::instant>());
    animation->setEasingCurve(TolviTheme::Motion::springCurve<TolviTheme::Motion::instant>());
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [owner, &progress](const QVariant &value) {
                         progress = value.toReal();
                         owner->update();
                     });
    return animation;
}

void springTo(QVariantAnimation *animation, qreal from, qreal to)
{
    // Starting from the current progress lets a reversed hover or selection carry on from where it
    // stands instead of jumping.
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

QColor mixed(const QColor &from, const QColor &to, qreal amount)
{
    // Each channel, alpha included, is interpolated linearly, and the amount is clamped to 0..1:
    // 0.5 between black and white gives a grey of 0.5.
    const qreal t = std::clamp<qreal>(amount, 0, 1);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

const SettingsTabInfo &settingsTabInfo(SettingsTab tab)
{
    // Indexed by the enum's value, so each tab's entry in settingsTabs must sit at the position of
    // its value.
    return settingsTabs[size_t(tab)];
}

std::optional<SettingsTab> settingsTabFromRawValue(const QString &rawValue)
{
    // A linear search over the table; an unknown string gives nullopt.
    for (const SettingsTabInfo &info : settingsTabs)
        if (rawValue == QLatin1String(info.rawValue))
            return info.tab;
    return std::nullopt;
}

int tabDrift(SettingsTab from, SettingsTab to)
{
    // Moving to a later tab gives +10, so the new pane comes up from 10 px below and the old one
    // leaves upward. Moving to an earlier tab gives -10.
    return int(to) < int(from) ? -driftDistance : driftDistance;
}

SidebarButton::SidebarButton(SettingsTab tab, TolviThemeManager &manager, QWidget *parent)
    : QAbstractButton(parent)
    , m_tab(tab)
    , m_manager(manager)
    , m_hoverAnimation(instantSpring(this, m_hoverProgress))
    , m_selectionAnimation(instantSpring(this, m_selectionProgress))
{
    setText(QString::fromLatin1(settingsTabInfo(tab).title));
    // The buttons never take keyboard focus, so a click leaves focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

QSize SidebarButton::sizeHint() const
{
    // 164 x 34: the sidebar's width less both side paddings, and an 18 px symbol plus 16 px of
    // padding.
    return {sidebarWidth - 2 * sidebarSidePadding, 18 + 16};
}

void SidebarButton::setSelected(bool selected)
{
    // Repeating the current state returns early, without restarting the animation.
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (isVisible()) {
        springTo(m_selectionAnimation, m_selectionProgress, selected ? 1 : 0);
    } else {
        // Not on screen: nothing to watch, so the button is drawn in its new state at once.
        m_selectionAnimation->stop();
        m_selectionProgress = selected ? 1 : 0;
    }
    update();
}

void SidebarButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    springTo(m_hoverAnimation, m_hoverProgress, 1);
    QAbstractButton::enterEvent(event);
}

void SidebarButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    springTo(m_hoverAnimation, m_hoverProgress, 0);
    QAbstractButton::leaveEvent(event);
}

void SidebarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_manager.isDarkAppearance();
    // The hover fill belongs to buttons that are not selected; it fades out as the
    // selection's colours come in.
    const qreal hoverFill = m_hoverProgress * (1 - m_selectionProgress);
    if (hoverFill > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            TolviSystemColors::primaryLabel(dark).withOpacity(0.06 * hoverFill).toQColor());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // Colours blend from the secondary and primary text colours at progress 0 to the accent's
    // contrasting foreground at 1.
    const QColor onAccent = m_manager.effectiveAccentRgba().tolviContrastingForeground().toQColor();
    const QColor symbolColor =
        mixed(TolviTheme::TextColor::secondary.resolve(m_manager, dark).toQColor(), onAccent,
              m_selectionProgress);
    const QColor titleColor =
        mixed(TolviTheme::TextColor::primary.resolve(m_manager, dark).toQColor(), onAccent,
              m_selectionProgress);
    // An 18 px box at x = 12, drawn inset to 16 px. The title runs from 12 px past the box (x =
    // 42) to 12 px before the right edge.
    const QRectF symbolBox(12, (height() - 18) / 2.0, 18, 18);
    paintTabSymbol(painter, settingsTabInfo(m_tab).symbol, symbolBox.adjusted(1, 1, -1, -1),
                   symbolColor);
    // The weight follows m_selected at once rather than the animation.
    painter.setFont(TolviTheme::systemFont(13, m_selected ? QFont::DemiBold : QFont::Normal));
    painter.setPen(titleColor);
    painter.drawText(QRectF(symbolBox.right() + 12, 0, width() - symbolBox.right() - 24, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

SettingsView::SettingsView(SettingsStore &settingsStore,
                           NumberedShortcutsController &numberedShortcutsController,
                           std::function<void()> onClearHistory, const SettingsServices &services,
                           QWidget *parent)
    : QWidget(parent)
    , m_settingsStore(settingsStore)
    , m_numberedShortcuts(numberedShortcutsController)
    , m_onClearHistory(std::move(onClearHistory))
    , m_services(services)
    , m_names(*services.applications)
{
    setMinimumSize(smallestSize);
    resize(usualSize);
    TolviThemeManager &themes = *m_services.themes;
    applySettingsPalette(this, themes);
    setAutoFillBackground(true);

    m_detail = new QWidget(this);
    m_detail->setAutoFillBackground(true);
    // Sidebar and detail are placed by hand, not by a layout; resizeEvent keeps them sized to the
    // view.
    m_detail->setGeometry(sidebarWidth, 0, width() - sidebarWidth, height());

    m_sidebar = new QWidget(this);
    m_sidebar->setGeometry(0, 0, sidebarWidth, height());
    m_sidebarBackground = new TolviVibrancyView(m_sidebar);
    m_sidebarBackground->setGeometry(m_sidebar->rect());
    // The highlight is a child of the sidebar that the layout does not manage; placeHighlight
    // moves it and keeps it stacked below the buttons.
    m_highlight = new SelectionHighlight(themes, m_sidebar);
    auto *list = new QVBoxLayout(m_sidebar);
    list->setContentsMargins(sidebarSidePadding, sidebarTopPadding, sidebarSidePadding, 0);
    list->setSpacing(sidebarSpacing);
    for (const SettingsTabInfo &info : settingsTabs) {
        auto *button = new SidebarButton(info.tab, themes, m_sidebar);
        connect(button, &QAbstractButton::clicked, this, [this, tab = info.tab] { select(tab); });
        list->addWidget(button);
        m_buttons[size_t(info.tab)] = button;
    }
    list->addStretch(1);
    // The view is not visible yet, so setSelected jumps straight to full selection without
    // animating.
    m_buttons[size_t(m_selectedTab)]->setSelected(true);
    m_sidebar->raise();

    // The first pane appears in place, with no transition.
    m_pane = detailContent(m_selectedTab);
    m_pane->setParent(m_detail);
    m_pane->setGeometry(m_detail->rect());
    m_pane->show();
}

SettingsView::~SettingsView() = default;

void SettingsView::setThemesPaneFactory(PaneFactory factory)
{
    m_themesPane = std::move(factory);
}

SidebarButton *SettingsView::sidebarButton(SettingsTab tab) const
{
    return m_buttons[size_t(tab)];
}

QWidget *SettingsView::detailContent(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        // Each call builds a new pane with no parent; the caller parents it to the detail area.
        return new GeneralSettingsView(m_settingsStore, m_onClearHistory, m_services, m_names);
    case SettingsTab::shortcuts:
        return new ShortcutSettingsView(m_settingsStore, m_numberedShortcuts, m_services);
    case SettingsTab::appearance:
        if (m_themesPane)
            return m_themesPane();
        break;
    }
    return new QWidget;
}

void SettingsView::select(SettingsTab tab)
{
    if (tab == m_selectedTab)
        return;
    // Earlier transitions and the highlight are settled first, so m_pane is at rest before it
    // becomes the leaving pane.
    finishTransitions();
    m_tabDrift = tabDrift(m_selectedTab, tab);
    m_buttons[size_t(m_selectedTab)]->setSelected(false);
    m_selectedTab = tab;
    m_buttons[size_t(tab)]->setSelected(true);
    // The highlight starts moving at the same time as the pane transition.
    placeHighlight(true);

    const int duration = TolviTheme::Motion::springDurationMs<TolviTheme::Motion::snappy>();
    const QEasingCurve curve = TolviTheme::Motion::springCurve<TolviTheme::Motion::snappy>();
    const QRect area = m_detail->rect();

    QWidget *leaving = m_pane;
    QWidget *entering = detailContent(tab);
    entering->setParent(m_detail);
    // The pane is placed at its start offset before it is shown, so the first frame is not drawn
    // at its rest position.
    entering->setGeometry(area.translated(0, m_tabDrift));
    m_pane = entering;
    m_leavingPane = leaving;

    auto *group = new QParallelAnimationGroup(this);
    auto *enterEffect = new QGraphicsOpacityEffect(entering);
    // Opacity starts at 0 before show, so the new pane does not flash in fully opaque.
    enterEffect->setOpacity(0);
    entering->setGraphicsEffect(enterEffect);
    auto *enterMove = new QPropertyAnimation(entering, "pos", group);
    enterMove->setStartValue(area.topLeft() + QPoint(0, m_tabDrift));
    enterMove->setEndValue(area.topLeft());
    enterMove->setDuration(duration);
    enterMove->setEasingCurve(curve);
    // The fades are linear; only the movement uses the spring curve.
    auto *enterFade = new QPropertyAnimation(enterEffect, "opacity", group);
    enterFade->setStartValue(0.0);
    enterFade->setEndValue(1.0);
    enterFade->setDuration(duration);
    group->addAnimation(enterMove);
    group->addAnimation(enterFade);
    if (leaving) {
        auto *leaveEffect = new QGraphicsOpacityEffect(leaving);
        leaving->setGraphicsEffect(leaveEffect);
        auto *leaveMove = new QPropertyAnimation(leaving, "pos", group);
        leaveMove->setStartValue(area.topLeft());
        leaveMove->setEndValue(area.topLeft() - QPoint(0, m_tabDrift));
        leaveMove->setDuration(duration);
        leaveMove->setEasingCurve(curve);
        auto *leaveFade = new QPropertyAnimation(leaveEffect, "opacity", group);
        leaveFade->setStartValue(1.0);
        leaveFade->setEndValue(0.0);
        leaveFade->setDuration(duration);
        group->addAnimation(leaveMove);
        group->addAnimation(leaveFade);
    }
    // QPointers let the finish handler skip panes that were destroyed in the meantime.
    const QPointer<QWidget> enteringPane(entering);
    const QPointer<QWidget> leavingPane(leaving);
    connect(group, &QAbstractAnimation::finished, this, [this, enteringPane, leavingPane] {
        if (leavingPane)
            leavingPane->deleteLater();
        if (enteringPane) {
            // Drawn without the effect from now on: crisp text and no off-screen pass.
            enteringPane->setGraphicsEffect(nullptr);
            // Snaps the pane to its exact rest position once the movement ends.
            enteringPane->move(m_detail->rect().topLeft());
        }
    });
    entering->show();
    entering->raise();
    // The group is tracked so finishTransitions can end it. DeleteWhenStopped deletes the group,
    // with its animations, when it stops, and its entry then reads null.
    m_transitions.append(group);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void SettingsView::finishTransitions()
{
    for (const QPointer<QObject> &object : std::as_const(m_transitions)) {
        // A null entry, left by a group that has already deleted itself, fails the cast and is
        // skipped.
        if (auto *animation = qobject_cast<QAbstractAnimation *>(object.data()))
            animation->setCurrentTime(animation->totalDuration());
    }
    m_transitions.clear();
    if (m_highlightAnimation)
        m_highlightAnimation->setCurrentTime(m_highlightAnimation->totalDuration());
    // After everything is jumped to its end, the highlight is snapped onto the selected button.
    placeHighlight(false);
}

void SettingsView::placeHighlight(bool animated)
{
    SidebarButton *button = m_buttons[size_t(m_selectedTab)];
    if (!button)
        return;
    // Activating the layout makes the button's geometry current even before Qt's own layout pass,
    // as in the constructor or right after a resize.
    if (m_sidebar->layout())
        m_sidebar->layout()->activate();
    const QRect target = button->geometry();
    // Without animation, or while hidden, the highlight is placed directly. It is lowered, and
    // then the background beneath it, so the stacking ends as background, highlight, buttons.
    if (!animated || !isVisible()) {
        if (m_highlightAnimation)
            m_highlightAnimation->stop();
        m_highlight->setGeometry(target);
        m_highlight->lower();
        m_sidebarBackground->lower();
        return;
    }
    if (m_highlightAnimation)
        m_highlightAnimation->stop();
    // Starting from the highlight's current geometry lets an interrupted move continue from where
    // it stands.
    auto *animation = new QPropertyAnimation(m_highlight, "geometry", this);
    animation->setStartValue(m_highlight->geometry());
    animation->setEndValue(target);
    animation->setDuration(TolviTheme::Motion::springDurationMs<TolviTheme::Motion::snappy>());
    animation->setEasingCurve(TolviTheme::Motion::springCurve<TolviTheme::Motion::snappy>());
    m_highlightAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SettingsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_sidebar->setGeometry(0, 0, sidebarWidth, height());
    m_sidebarBackground->setGeometry(m_sidebar->rect());
    m_detail->setGeometry(sidebarWidth, 0, width() - sidebarWidth, height());
    // Only the current pane is resized; a leaving pane keeps its size until it is deleted.
    if (m_pane)
        m_pane->setGeometry(m_detail->rect());
    placeHighlight(false);
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The highlight is placed on show because geometry computed while hidden may not match the
    // laid-out buttons.
    placeHighlight(false);
}

} // namespace tolvi
