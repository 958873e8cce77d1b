/*
 * Paints themed push buttons by hand and assembles the bottom bar of a modal sheet from a
 * separator, a Cancel button and a prominent save button. Each painted widget keeps a reference to
 * a theme manager and repaints on its changed signal. Colours are looked up from the manager at
 * paint time, not cached. Button clicks and the Escape, Return and Enter shortcuts all go through
 * the same private save and cancel slots, so the check on the save button's enabled state applies
 * to the keys as well. Only references to the manager are kept, so it must outlive every widget
 * built on it.
 */
#include "DesignSystem/TolviModalFooter.h"

#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace tolvi {

namespace {

constexpr int rowSpacing = 12;
constexpr int rowSideInset = 16;
// A regular push button on the desktop we imitate: 22 px high, 12 px beside the title.
constexpr int buttonHeight = 22;
constexpr int titleInset = 12;
// The bordered branch shrinks this radius by half a pixel so its outline matches the borderless
// shape.
constexpr qreal buttonRadius = 6;
// A disabled prominent button keeps its colour but fades, as the platform draws it.
constexpr qreal disabledOpacity = 0.4;

// The platform's separator: a 1-px line of the label colour at low opacity.
class SeparatorLine final : public QWidget
{
public:
    SeparatorLine(TolviThemeManager &manager, QWidget *parent) : QWidget(parent), m_manager(manager)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // qOverload selects the no-argument update(), because QWidget also has update overloads
        // that take a rect or a region.
        connect(&m_manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const bool isDark = m_manager.isDarkAppearance();
        // Alpha 26 out of 255: white over a dark appearance, black over a light one, blended with
        // whatever is behind the line.
        painter.fillRect(rect(), isDark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26));
    }

private:
    TolviThemeManager &m_manager;
};

} // namespace

TolviThemedButton::TolviThemedButton(Style style, const QString &title, TolviThemeManager &manager,
                                     QWidget *parent)
    : QPushButton(title, parent), m_style(style), m_manager(manager)
{
    // With no focus policy the buttons never hold the keyboard focus, so key presses go to the
    // sheet's shortcuts instead of a focused button.
    setFocusPolicy(Qt::NoFocus);
    // With autoDefault off, the button does not become a dialog's default button and claim Return;
    // the footer's own shortcut handles that key.
    setAutoDefault(false);
    connect(&m_manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

QColor TolviThemedButton::fillColor() const
{
    if (m_style == Style::prominent)
        return m_manager.effectiveAccentColor();
    if (m_style == Style::destructive)
        return TolviSystemColors::named(TolviSystemColors::Named::red, m_manager.isDarkAppearance())
            .toQColor();
    // The card's colour, lifted a little towards the text so the button stands off a card
    // or window of that same colour.
    const bool isDark = m_manager.isDarkAppearance();
    const QColor card = TolviThemedColor{TolviThemedColor::Token::backgroundCard}
                            .resolve(m_manager, isDark)
                            .toQColor();
    const QColor text = TolviThemedColor{TolviThemedColor::Token::textPrimary}
                            .resolve(m_manager, isDark)
                            .toQColor();
    // Worked example: a dark card channel of 0.2 with a text channel of 1.0 gives 0.2 + 0.8 × 0.14
    // = 0.312, while a light theme moves only 4% of the way towards the text.
    const float lift = isDark ? 0.14f : 0.04f;
    return QColor::fromRgbF(card.redF() + (text.redF() - card.redF()) * lift,
                            card.greenF() + (text.greenF() - card.greenF()) * lift,
                            card.blueF() + (text.blueF() - card.blueF()) * lift);
}

QColor TolviThemedButton::titleColor() const
{
    if (m_style == Style::prominent)
        return m_manager.effectiveAccentRgba().tolviContrastingForeground().toQColor();
    if (m_style == Style::destructive)
        return Qt::white;
    return TolviThemedColor{TolviThemedColor::Token::textPrimary}
        .resolve(m_manager, m_manager.isDarkAppearance())
        .toQColor();
}

QColor TolviThemedButton::borderColor() const
{
    if (m_style != Style::regular)
        return Qt::transparent;
    return TolviThemedColor{TolviThemedColor::Token::borderCard}
        .resolve(m_manager, m_manager.isDarkAppearance())
        .toQColor();
}

QSize TolviThemedButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: a 60-px title gives 60 + 2 × 12 = 84 px of width, and a 14-px font height gives
    // max(22, 20) = 22 px, so only fonts taller than 16 px make the button grow.
    return {metrics.horizontalAdvance(text()) + 2 * titleInset,
            std::max(buttonHeight, metrics.height() + 6)};
}

void TolviThemedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This opacity covers fill, border and title alike, so a disabled button fades without
    // changing colour.
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    QColor fill = fillColor();
    // darker(115) divides the colour's brightness by 1.15 to give the pressed look.
    if (isDown())
        fill = fill.darker(115);
    const QColor border = borderColor();
    // The filled styles return transparent here, so only the regular style takes the bordered
    // branch.
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // A 1-px pen is centred on the path, so the rect is inset by half a pixel to keep the
        // stroke inside the widget and on whole pixels; the radius shrinks by the same half pixel
        // to follow the outer curve.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), buttonRadius - 0.5,
                                buttonRadius - 0.5);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), buttonRadius, buttonRadius);
    }
    painter.setPen(titleColor());
    painter.setFont(font());
    // The title is centred in the whole widget rect, on top of whichever shape was drawn.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// Delegates to the other constructor, passing in the shared theme manager.
TolviModalFooter::TolviModalFooter(const QString &saveTitle, bool saveDisabled,
                                   std::function<void()> onCancel, std::function<void()> onSave,
                                   QWidget *parent)
    : TolviModalFooter(saveTitle, saveDisabled, std::move(onCancel), std::move(onSave),
                       TolviThemeManager::shared(), parent)
{
}

TolviModalFooter::TolviModalFooter(const QString &saveTitle, bool saveDisabled,
                                   std::function<void()> onCancel, std::function<void()> onSave,
                                   TolviThemeManager &manager, QWidget *parent)
    : QWidget(parent), m_onCancel(std::move(onCancel)), m_onSave(std::move(onSave))
{
    // Zero margins and spacing let the full-width separator sit directly on top of the button row.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new SeparatorLine(manager, this));

    auto *rowWidget = new QWidget(this);
    rowWidget->setFixedHeight(rowHeight);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(rowSideInset, 0, rowSideInset, 0);
    row->setSpacing(rowSpacing);
    // The stretch is added first, which pushes Cancel and then the save button to the trailing end
    // of the row.
    row->addStretch(1);

    m_cancel =
        new TolviThemedButton(TolviThemedButton::Style::regular, tr("Cancel"), manager, rowWidget);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);

    m_save = new TolviProminentButton(saveTitle, manager, rowWidget);
    m_save->setEnabled(!saveDisabled);
    row->addWidget(m_save, 0, Qt::AlignVCenter);
    column->addWidget(rowWidget);

    // Clicks and the keyboard shortcuts below share these two slots, so both follow the same
    // rules.
    connect(m_cancel, &QPushButton::clicked, this, &TolviModalFooter::cancel);
    connect(m_save, &QPushButton::clicked, this, &TolviModalFooter::save);

    // The keys work anywhere in the sheet. A text editor keeps Return for its new lines: it
    // claims the key before window shortcuts see it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TolviModalFooter::cancel);
    // Return on the main keyboard and Enter on the keypad each get their own shortcut, and both
    // lead to save.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, &TolviModalFooter::save);
    }
}

void TolviModalFooter::setSaveDisabled(bool disabled)
{
    m_save->setEnabled(!disabled);
}

bool TolviModalFooter::isSaveDisabled() const
{
    return !m_save->isEnabled();
}

void TolviModalFooter::setSaveTitle(const QString &title)
{
    m_save->setText(title);
    // The button's sizeHint depends on its title, so the layout is told to ask for it again;
    // without this, a longer title would be clipped.
    m_save->updateGeometry();
}

void TolviModalFooter::save()
{
    // This enabled check is what stops Return and Enter from saving while the button is disabled;
    // an empty callback is ignored.
    if (m_save->isEnabled() && m_onSave)
        m_onSave();
}

void TolviModalFooter::cancel()
{
    // Cancel has no disabled state; an empty callback makes Escape and the button do nothing.
    if (m_onCancel)
        m_onCancel();
}

} // namespace tolvi
