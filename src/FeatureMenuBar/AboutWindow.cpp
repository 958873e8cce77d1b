/*
 * Builds the About content: a centred column holding the application icon with a soft drop shadow,
 * the name, a selectable version line, and two flat link buttons that open the terms and privacy
 * pages. The default AboutView constructor reads the version and build from BuildInfo and hands
 * them to the explicit constructor. Colours come from TolviTheme; they are applied once at
 * construction and again on every change signal of the shared theme manager. AboutWindow wraps one
 * AboutView in a ShellWindow sized to the view's fixed size, with no margins.
 */
#include "FeatureMenuBar/AboutWindow.h"

#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "system/BuildInfo.h"
#include "system/TolviWebsiteConfiguration.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvi {

namespace {

constexpr int iconEdge = 120;

// An empty build number becomes no build, so versionLine shows the version alone rather than
// ending in " · Build ".
std::optional<QString> buildOf(const QString &build)
{
    return build.isEmpty() ? std::nullopt : std::optional<QString>(build);
}

// When the application icon is null the label stays empty but keeps its edge-by-edge size, so the
// layout below does not shift. The pixmap is requested at the parent's device pixel ratio so it
// stays sharp on high-density screens.
QLabel *iconLabel(int edge, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setFixedSize(edge, edge);
    const QIcon image = applicationIcon();
    if (!image.isNull())
        icon->setPixmap(image.pixmap(QSize(edge, edge), parent->devicePixelRatioF()));
    auto *shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.1f));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    icon->setGraphicsEffect(shadow);
    return icon;
}

QPushButton *linkButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    // No focus, so the first link does not show a focus frame when the window opens.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body));
    return button;
}

} // namespace

// An empty version falls back to "1.0".
AboutView::AboutView(QWidget *parent)
    : AboutView(BuildInfo::version().isEmpty() ? QStringLiteral("1.0") : BuildInfo::version(),
                buildOf(BuildInfo::buildNumber()), parent)
{
}

AboutView::AboutView(QString version, std::optional<QString> build, QWidget *parent)
    : QWidget(parent)
{
    // The view and AboutWindow share AboutView::size, so the view fills the window exactly.
    setFixedSize(size);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 44, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(iconLabel(iconEdge, this), 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    m_name = new QLabel(QStringLiteral("Tolvi"), this);
    m_name->setFont(
        TolviTheme::systemFont(TolviTheme::FontSize::title, TolviTheme::FontWeight::title));
    m_name->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_name);
    layout->addSpacing(6);

    m_version = new QLabel(versionLine(version, build), this);
    m_version->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body));
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_version);
    layout->addSpacing(28);

    auto *links = new QHBoxLayout;
    links->setSpacing(16);
    // The stretches on both sides centre the two links as a pair.
    links->addStretch();
    m_terms = linkButton(QStringLiteral("Terms"), this);
    m_privacy = linkButton(QStringLiteral("Privacy Policy"), this);
    connect(m_terms, &QPushButton::clicked, this, [] { TolviWebsiteConfiguration::openTerms(); });
    connect(m_privacy, &QPushButton::clicked, this,
            [] { TolviWebsiteConfiguration::openPrivacyPolicy(); });
    links->addWidget(m_terms);
    links->addWidget(m_privacy);
    links->addStretch();
    layout->addLayout(links);
    layout->addSpacing(16);
    layout->addStretch();

    connect(&TolviThemeManager::shared(), &TolviThemeManager::changed, this,
            &AboutView::applyTheme);
    // Called once here because the theme's change signal fires only on later changes.
    applyTheme();
}

QString AboutView::versionLine(const QString &version, const std::optional<QString> &build)
{
    // With no build the version is returned unchanged, for example "1.0" stays "1.0".
    if (!build)
        return version;
    return version + QStringLiteral(" · Build ") + *build;
}

void AboutView::applyTheme()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, TolviTheme::Background::window.color());
    setPalette(palette);
    // Without auto-fill, the Window colour set above would not be painted behind the content.
    setAutoFillBackground(true);
    // Each widget's own palette is copied and changed in one role only, so the other roles it
    // inherits are kept.
    auto tint = [](QWidget *widget, const QColor &colour, QPalette::ColorRole role) {
        QPalette p = widget->palette();
        p.setColor(role, colour);
        widget->setPalette(p);
    };
    tint(m_name, TolviTheme::TextColor::primary.color(), QPalette::WindowText);
    tint(m_version, TolviTheme::TextColor::secondary.color(), QPalette::WindowText);
    for (QPushButton *link : {m_terms, m_privacy})
        tint(link, TolviTheme::TextColor::accent.color(), QPalette::ButtonText);
}

AboutWindow::AboutWindow(QWidget *parent)
    : ShellWindow(QStringLiteral("About Tolvi"), AboutView::size, true, parent)
{
    auto *layout = new QVBoxLayout(this);
    // Zero margins let the view's fixed size fill the window edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new AboutView(this);
    layout->addWidget(m_view);
}

} // namespace tolvi
