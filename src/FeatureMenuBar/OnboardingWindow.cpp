/*
 * Builds the first-run window. OnboardingView lays out the welcome, the panel shortcut recorder
 * and an Accessibility row, then follows the permission monitor to switch between "Grant Access"
 * and "Granted" and to enable "Get Started"; it re-colours itself from the theme manager whenever
 * the theme changes. OnboardingWindowController makes a ShellWindow holding one view on its first
 * show(), reuses it on later ones, and routes "Get Started" through a guard that closes the window
 * before running the finish action.
 */
#include "FeatureMenuBar/OnboardingWindow.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviShortcutRecorder.h"
#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "system/AccessibilityPermission.h"
#include "system/AccessibilityPermissionMonitor.h"
#include "system/ShortcutNames.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvi {

namespace {

// Logical size of the application icon label; the pixmap is requested at the device ratio so it
// stays sharp.
constexpr int iconEdge = 96;

// Only the font is set here; colours come from applyTheme, which runs after every label exists.
QLabel *textLabel(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TolviTheme::systemFont(pixelSize, weight));
    return label;
}

// Changes one role of a copy of the widget's palette; the divider uses the Window role because it
// fills its background.
void tint(QWidget *widget, const QColor &colour, QPalette::ColorRole role = QPalette::WindowText)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

OnboardingView::OnboardingView(AccessibilityPermissionMonitor &monitor,
                               std::function<void()> onFinish, QWidget *parent)
    : QWidget(parent), m_monitor(monitor), m_onFinish(std::move(onFinish))
{
    // The window is fixed in size; the three stretches share any spare height between the welcome,
    // the settings block and the button.
    setFixedSize(size);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(44, 0, 44, 36);
    layout->setSpacing(0);
    layout->addStretch(1);

    auto *icon = new QLabel(this);
    icon->setFixedSize(iconEdge, iconEdge);
    icon->setPixmap(applicationIcon().pixmap(QSize(iconEdge, iconEdge), devicePixelRatioF()));
    auto *shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.1f));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    icon->setGraphicsEffect(shadow);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    m_title = textLabel(QStringLiteral("Welcome to Tolvi"), 26, QFont::Bold, this);
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);
    layout->addSpacing(10);
    m_introduction = textLabel(
        QStringLiteral("Tolvi keeps a history of everything you copy, so you can find it and "
                       "paste it back later."),
        14, QFont::Normal, this);
    m_introduction->setWordWrap(true);
    m_introduction->setAlignment(Qt::AlignCenter);
    // A fixed width makes the wrapped introduction break at 340 pixels instead of the full content
    // width.
    m_introduction->setFixedWidth(340);
    layout->addWidget(m_introduction, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addSpacing(28);

    // The shortcut block.
    auto *shortcutRow = new QHBoxLayout;
    m_shortcutLabel = textLabel(QStringLiteral("Shortcut"), 14, QFont::Medium, this);
    shortcutRow->addWidget(m_shortcutLabel);
    shortcutRow->addStretch();
    // The recorder is owned by the view and not kept; it edits the stored panel toggle shortcut
    // directly.
    shortcutRow->addWidget(new TolviShortcutRecorder(ShortcutNames::togglePanel, this));
    layout->addLayout(shortcutRow);
    layout->addSpacing(4);
    m_shortcutHint = textLabel(
        QStringLiteral("Change this if it conflicts with another app's shortcut. You can always "
                       "update it later in Settings."),
        11, QFont::Normal, this);
    m_shortcutHint->setWordWrap(true);
    layout->addWidget(m_shortcutHint);
    layout->addSpacing(16);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    layout->addWidget(m_divider);
    layout->addSpacing(16);

    // The Accessibility row.
    auto *accessRow = new QHBoxLayout;
    m_accessibilityLabel = textLabel(QStringLiteral("Accessibility"), 14, QFont::Medium, this);
    accessRow->addWidget(m_accessibilityLabel);
    accessRow->addStretch();
    // Mark and text share one widget so showing, hiding and fading act on both together.
    m_grantedRow = new QWidget(this);
    auto *grantedLayout = new QHBoxLayout(m_grantedRow);
    grantedLayout->setContentsMargins(0, 0, 0, 0);
    grantedLayout->setSpacing(5);
    m_grantedMark = new QLabel(m_grantedRow);
    m_granted = textLabel(QStringLiteral("Granted"), 14, QFont::Medium, m_grantedRow);
    grantedLayout->addWidget(m_grantedMark);
    grantedLayout->addWidget(m_granted);
    m_grantAccess = new QPushButton(QStringLiteral("Grant Access"), this);
    m_grantAccess->setFocusPolicy(Qt::NoFocus);
    // The button only opens the system settings; a granted permission arrives later through the
    // monitor's subscription.
    connect(m_grantAccess, &QPushButton::clicked, this,
            [] { AccessibilityPermission::openSystemSettings(); });
    accessRow->addWidget(m_grantedRow);
    accessRow->addWidget(m_grantAccess);
    layout->addLayout(accessRow);

    layout->addStretch(1);
    layout->addSpacing(28);

    m_getStarted = new QPushButton(QStringLiteral("Get Started"), this);
    m_getStarted->setFocusPolicy(Qt::NoFocus);
    m_getStarted->setMinimumHeight(36);
    m_getStarted->setFont(TolviTheme::systemFont(14, QFont::Medium));
    // A view made without a finish action still builds; the button then does nothing.
    connect(m_getStarted, &QPushButton::clicked, this, [this] {
        if (m_onFinish)
            m_onFinish();
    });
    layout->addWidget(m_getStarted);

    connect(&TolviThemeManager::shared(), &TolviThemeManager::changed, this,
            &OnboardingView::applyTheme);
    // Subscribed after every widget showPermission touches is made, with this view as the context
    // so the callback goes when the view does.
    m_monitor.subscribeIsGranted(this, [this](bool granted) { showPermission(granted); });
    applyTheme();
}

void OnboardingView::showEvent(QShowEvent *event)
{
    // The base handler runs first; the recheck then reports through the same subscription as any
    // other change.
    QWidget::showEvent(event);
    // The permission as it is the moment the window shows.
    m_monitor.recheckNow();
}

void OnboardingView::showPermission(bool granted)
{
    // Read before the visibility changes below, and through isHidden, which reflects only this
    // widget's own flag and not whether the window is shown.
    const bool wasGranted = !m_grantedRow->isHidden();
    m_grantedRow->setVisible(granted);
    m_grantAccess->setVisible(!granted);
    m_getStarted->setEnabled(granted);
    // The fade plays only on a switch from not granted to granted while the view is on screen; the
    // first report or a hidden view just sets the state.
    if (granted && !wasGranted && isVisible()) {
        // "Granted" arrives with a fade (the scale of the original has no Qt counterpart).
        auto *fade = new QGraphicsOpacityEffect(m_grantedRow);
        m_grantedRow->setGraphicsEffect(fade);
        // The animation is parented to the row and deletes itself when stopped, so repeated grants
        // leave nothing behind.
        auto *animation = new QPropertyAnimation(fade, "opacity", m_grantedRow);
        animation->setDuration(400);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutBack);
        // Removing the effect once the fade ends lets the row paint normally again; the effect is
        // destroyed as it is replaced.
        connect(animation, &QPropertyAnimation::finished, m_grantedRow,
                [this] { m_grantedRow->setGraphicsEffect(nullptr); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void OnboardingView::applyTheme()
{
    const bool isDark = TolviThemeManager::shared().isDarkAppearance();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, TolviTheme::Background::window.color());
    setPalette(palette);
    // Without auto-fill the Window colour set just above would not be painted behind the labels.
    setAutoFillBackground(true);
    const QColor primary = TolviTheme::TextColor::primary.color();
    const QColor secondary = TolviTheme::TextColor::secondary.color();
    for (QLabel *label : {m_title, m_shortcutLabel, m_accessibilityLabel})
        tint(label, primary);
    for (QLabel *label : {m_introduction, m_shortcutHint})
        tint(label, secondary);
    tint(m_divider, TolviTheme::Border::card.color(), QPalette::Window);

    const QColor green =
        TolviSystemColors::named(TolviSystemColors::Named::green, isDark).toQColor();
    tint(m_granted, green);
    // Glyph colours are baked into the pixmaps, so both icons are made again on every theme
    // change.
    m_grantedMark->setPixmap(SymbolGlyphs::pixmap(QStringLiteral("checkmark.circle.fill"), 14,
                                                  green, devicePixelRatioF()));
    m_grantAccess->setIcon(
        QIcon(SymbolGlyphs::pixmap(QStringLiteral("lock.fill"), 14,
                                   palette.color(QPalette::ButtonText), devicePixelRatioF())));

    // The stylesheet fixes every state of the button: accent fill with a contrasting text colour,
    // a 115 darker fill while pressed, and translucent fill (alpha 90) and text (alpha 150) while
    // disabled; HexArgb keeps the alpha that the default name format drops.
    const QColor accent = TolviTheme::TextColor::accent.color();
    const QColor onAccent = Rgba::fromQColor(accent).tolviContrastingForeground().toQColor();
    m_getStarted->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                       "padding: 8px; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(accent.name(), onAccent.name(), accent.darker(115).name(),
                 QColor(accent.red(), accent.green(), accent.blue(), 90).name(QColor::HexArgb),
                 QColor(onAccent.red(), onAccent.green(), onAccent.blue(), 150)
                     .name(QColor::HexArgb)));
}

OnboardingWindowController::OnboardingWindowController(std::function<void()> onFinish,
                                                       QObject *parent)
    : OnboardingWindowController(std::move(onFinish), AccessibilityPermissionMonitor::shared(),
                                 parent)
{
}

// Only the finish action and monitor are stored; no window exists until show().
OnboardingWindowController::OnboardingWindowController(std::function<void()> onFinish,
                                                       AccessibilityPermissionMonitor &monitor,
                                                       QObject *parent)
    : QObject(parent), m_onFinish(std::move(onFinish)), m_monitor(&monitor)
{
}

OnboardingWindowController::~OnboardingWindowController()
{
    // The window has no QObject parent, so the controller deletes it; a window already destroyed
    // has cleared the pointer, and deleting null does nothing.
    delete m_window;
}

void OnboardingWindowController::show()
{
    // The check goes through a QPointer, so a window destroyed elsewhere is built again on the
    // next show.
    if (!m_window) {
        m_window = new ShellWindow(QStringLiteral("Welcome to Tolvi"), OnboardingView::size, false);
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The finish action can run after the controller is gone, so it checks this pointer before
        // touching any member.
        const QPointer<OnboardingWindowController> self(this);
        m_view = new OnboardingView(
            *m_monitor,
            [self] {
                if (!self)
                    return;
                // Closed first, then recorded: the window is gone before anything else runs.
                if (self->m_window)
                    self->m_window->close();
                if (self->m_onFinish)
                    self->m_onFinish();
            },
            m_window);
        layout->addWidget(m_view);
    }
    // Runs on every call, so a reused window is raised as well as a new one.
    bringToFront(m_window);
}

} // namespace tolvi
