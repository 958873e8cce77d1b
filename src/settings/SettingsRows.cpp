/*
 * Builds the settings window's shared widgets and palette over a theme manager: a standard-control
 * palette, a caption label that sizes itself, a painted switch, the title, caption and control row
 * with its switch variant, and the rounded group card. Themed pieces recolour or repaint on the
 * manager's changed signal, connected with the widget as context so the connection ends with the
 * widget. A row puts its title and trailing control on one line and adds a caption beneath only
 * when one is set; a group box puts inset dividers between consecutive rows.
 */
#include "settings/SettingsRows.h"

#include "DesignSystem/Divider.h"
#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tolvi {

namespace {

QColor themed(const TolviThemedColor &color, TolviThemeManager &manager)
{
    // Resolves against the manager's appearance at the moment of the call, so callers resolve
    // again after each change.
    return color.resolve(manager, manager.isDarkAppearance()).toQColor();
}

} // namespace

void setThemedTextColor(QLabel *label, const TolviThemedColor &color, TolviThemeManager &manager)
{
    // The colour is captured by copy, so the lambda no longer depends on the caller's argument.
    auto recolour = [label, color, &manager] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, themed(color, manager));
        label->setPalette(palette);
    };
    recolour();
    // Using the label as context disconnects the recolouring when the label is destroyed.
    QObject::connect(&manager, &TolviThemeManager::changed, label, recolour);
}

void applySettingsPalette(QWidget *root, TolviThemeManager &manager)
{
    auto apply = [root, &manager] {
        const bool dark = manager.isDarkAppearance();
        const QColor window = TolviTheme::Background::window.resolve(manager, dark).toQColor();
        const QColor card = TolviTheme::Background::card.resolve(manager, dark).toQColor();
        const QColor text = TolviTheme::TextColor::primary.resolve(manager, dark).toQColor();
        const QColor secondary = TolviTheme::TextColor::secondary.resolve(manager, dark).toQColor();
        const QColor accent = manager.effectiveAccentColor();
        QPalette palette = root->palette();
        // Active and Inactive get identical colours, so the window looks the same whether or not
        // it has focus.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Window, window);
            palette.setColor(group, QPalette::WindowText, text);
            palette.setColor(group, QPalette::Base, card);
            palette.setColor(group, QPalette::AlternateBase, window);
            palette.setColor(group, QPalette::Text, text);
            // In dark mode, buttons are 25% lighter than the card so they stand out against it; in
            // light mode they use the card colour itself.
            palette.setColor(group, QPalette::Button, dark ? card.lighter(125) : card);
            palette.setColor(group, QPalette::ButtonText, text);
            palette.setColor(group, QPalette::Highlight, accent);
            palette.setColor(group, QPalette::HighlightedText,
                             TolviTheme::TextColor::onSelectedRow(manager, dark).toQColor());
            palette.setColor(group, QPalette::PlaceholderText, secondary);
            palette.setColor(group, QPalette::ToolTipBase, card);
            palette.setColor(group, QPalette::ToolTipText, text);
            palette.setColor(group, QPalette::Light, dark ? card.lighter(140) : QColor(Qt::white));
            palette.setColor(group, QPalette::Midlight,
                             dark ? card.lighter(120) : card.darker(105));
            palette.setColor(group, QPalette::Mid, secondary);
            palette.setColor(group, QPalette::Dark, dark ? window.darker(150) : card.darker(150));
            // The shadow is plain black, at alpha 160 in dark mode and 80 in light mode.
            palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 80));
            palette.setColor(group, QPalette::Link, accent);
        }
        // Disabled text is the primary text at 40% alpha. The disabled Window, Base and Button
        // roles repeat the enabled colours, so a disabled control fades only its text.
        QColor disabledText = text;
        disabledText.setAlphaF(0.4f);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
        palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
        palette.setColor(QPalette::Disabled, QPalette::Window, window);
        palette.setColor(QPalette::Disabled, QPalette::Base, card);
        palette.setColor(QPalette::Disabled, QPalette::Button, dark ? card.lighter(125) : card);
        root->setPalette(palette);
    };
    apply();
    // Applied once now, then again on every theme or appearance change, with root as the
    // connection's context.
    QObject::connect(&manager, &TolviThemeManager::changed, root, apply);
}

WrappingLabel::WrappingLabel(int width, QWidget *parent) : QLabel(parent)
{
    // Plain text keeps captions from being read as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFixedWidth(width);
}

void WrappingLabel::setWrappedText(const QString &text)
{
    setText(text);
    fitHeight();
}

void WrappingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A font change alters line heights, so the height is refitted after the base class has
    // handled the event.
    if (event->type() == QEvent::FontChange)
        fitHeight();
}

void WrappingLabel::fitHeight()
{
    // A label never answers less than its minimum height: the height a longer text fixed
    // goes first, or a shorter text would keep its lines.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // An empty label has no height for a width (it answers -1).
    const int height = heightForWidth(width());
    // Example: a caption that wraps into three lines of 15 px gets a fixed height of about 45; an
    // empty one gets 0.
    setFixedHeight(height > 0 ? height : 0);
}

TolviSwitch::TolviSwitch(TolviThemeManager &manager, QWidget *parent)
    : QAbstractButton(parent), m_manager(manager)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // TabFocus: the switch takes focus from the keyboard only, so a click does not draw the focus
    // ring.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // qOverload<> picks the no-argument update() slot, the one the signal can connect to.
    connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

QSize TolviSwitch::sizeHint() const
{
    return {36, 20};
}

void paintTolviSwitch(QPainter &painter, const QRectF &bounds, bool isOn, bool isEnabled,
                      bool hasFocus, TolviThemeManager &manager)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = manager.isDarkAppearance();
    if (!isEnabled)
        painter.setOpacity(painter.opacity() * 0.45);
    // The 1 px inset leaves room for the focus ring at the edge. At 36 x 20 the track is 34 x 18
    // at (1, 1), with radius 9 and a 14 px knob.
    const QRectF track = bounds.adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const QColor off = dark ? QColor(255, 255, 255, 56) : QColor(0, 0, 0, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isOn ? manager.effectiveAccentColor() : off);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // The knob sits 2 px inside the track: off, x = 1 + 2 = 3; on, x = 35 - 2 - 14 = 19.
    const qreal x = isOn ? track.right() - 2 - knob : track.left() + 2;
    // A faint ellipse 0.5 px lower is drawn first, as the knob's shadow, and the white knob is
    // drawn over it.
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(manager.effectiveAccentColor(), 1.5));
        // The half-pixel inset puts the 1.5 px ring within the widget, and radius + 1 follows the
        // track's curve one pixel further out.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
    painter.restore();
}

void TolviSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The drawing lives in the free function so that list rows without a real switch draw the same
    // one.
    paintTolviSwitch(painter, QRectF(rect()), isChecked(), isEnabled(), hasFocus(), m_manager);
}

TolviSettingsRow::TolviSettingsRow(const QString &title, const std::optional<QString> &caption,
                                   QWidget *trailing, QWidget *parent)
    : TolviSettingsRow(title, caption, trailing, TolviThemeManager::shared(), parent)
{
}

TolviSettingsRow::TolviSettingsRow(const QString &title, const std::optional<QString> &caption,
                                   QWidget *trailing, TolviThemeManager &manager, QWidget *parent)
    : QWidget(parent), m_trailing(trailing), m_manager(manager)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(4);
    m_layout->setContentsMargins(0, 0, 0, 0);
    tolviRowStyle(this);

    auto *firstLine = new QHBoxLayout;
    firstLine->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body));
    setThemedTextColor(m_title, TolviTheme::TextColor::primary, manager);
    firstLine->addWidget(m_title);
    firstLine->addStretch(1);
    // A null trailing widget gives a row with only the title; the stretch pushes any control to
    // the right edge.
    if (trailing)
        firstLine->addWidget(trailing, 0, Qt::AlignVCenter);
    m_layout->addLayout(firstLine);
    if (caption)
        setCaption(*caption);
}

void TolviSettingsRow::setCaption(const QString &caption)
{
    // The caption label is made on the first call and reused afterwards. It is appended to the
    // layout, so it always sits beneath the title line.
    if (!m_caption) {
        m_caption = new WrappingLabel(captionMaxWidth, this);
        m_caption->setFont(TolviTheme::systemFont(TolviTheme::FontSize::caption));
        setThemedTextColor(m_caption, TolviTheme::TextColor::secondary, m_manager);
        m_layout->addWidget(m_caption, 0, Qt::AlignLeft);
    }
    m_caption->setWrappedText(caption);
}

// The switch is made here and handed to the base class as its trailing widget. m_switch casts that
// same pointer back, which is valid because the base class stores exactly what it was given.
TolviToggleRow::TolviToggleRow(const QString &title, const std::optional<QString> &caption,
                               std::function<bool()> isOn, std::function<void(bool)> setOn,
                               bool disabled, TolviThemeManager &manager, QWidget *parent)
    : TolviSettingsRow(title, caption, new TolviSwitch(manager), manager, parent)
    , m_switch(static_cast<TolviSwitch *>(trailing()))
    , m_isOn(std::move(isOn))
{
    m_switch->setAccessibleName(title);
    m_switch->setEnabled(!disabled);
    // The initial state is set before toggled is connected, and refresh blocks signals anyway, so
    // building the row never calls setOn.
    refresh();
    connect(m_switch, &QAbstractButton::toggled, this,
            [setOn = std::move(setOn)](bool on) { setOn(on); });
}

void TolviToggleRow::refresh()
{
    // Blocking toggled during setChecked keeps the displayed value from being written back through
    // setOn.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(m_isOn());
}

SettingsGroupBox::SettingsGroupBox(TolviThemeManager &manager, QWidget *parent)
    : QFrame(parent), m_manager(manager)
{
    m_layout = new QVBoxLayout(this);
    // The 1 px margins keep rows inside the card's 1 px border.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void SettingsGroupBox::addRow(QWidget *row)
{
    // The first row gets no divider. Every later one is preceded by a divider inset 12 px from
    // each side.
    if (m_layout->count() > 0) {
        auto *inset = new QHBoxLayout;
        inset->setContentsMargins(12, 0, 12, 0);
        inset->addWidget(new Divider(Qt::Horizontal, TolviTheme::Border::card, m_manager, this));
        m_layout->addLayout(inset);
    }
    m_layout->addWidget(row);
}

void SettingsGroupBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_manager.isDarkAppearance();
    // The half-pixel inset centres the 1 px border on whole pixels inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = TolviTheme::CornerRadius::card;
    QColor fill = TolviTheme::Background::card.resolve(m_manager, dark).toQColor();
    painter.setBrush(fill);
    painter.setPen(QPen(TolviTheme::Border::card.resolve(m_manager, dark).toQColor(), 1));
    painter.drawRoundedRect(box, radius, radius);
}

QLabel *makeSectionTitle(const QString &text, TolviThemeManager &manager, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setTextFormat(Qt::PlainText);
    // Plain text keeps a title from being read as rich text.
    tolviSectionTitleStyle(title, manager);
    return title;
}

} // namespace tolvi
