/*
 * Decides light or dark from several sources and emits changed() only when the outcome flips. The
 * constructor hooks the theme settings' changed signals and the application's palette changes to
 * update(), then computes a first answer. With a connected bus it also subscribes to the portal
 * and starts an asynchronous read; the reply and later SettingChanged signals both go through
 * setPortalScheme(). update() recomputes from scratch each time, in the order portal, first theme
 * setting with an answer, palette lightness, light.
 */
#include "platform/linux/appearance/DesktopAppearanceSource.h"

#include "platform/linux/appearance/DesktopPortal.h"
#include "platform/linux/appearance/KdeColorScheme.h"
#include "platform/x11/XSettingsTheme.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>

namespace tolvi {

namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

std::optional<uint> schemeOf(const QVariant &wrapped)
{
    // A value that arrives as a QDBusArgument structure is not read as a number and counts as no
    // preference.
    const QVariant value = DesktopPortal::unwrapped(wrapped);
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // Only 1 and 2 count; 0 (no preference) and any other number leave the decision to the other
    // sources.
    if (!ok || (scheme != 1 && scheme != 2))
        return std::nullopt;
    return scheme;
}

} // namespace

DesktopAppearanceSource::DesktopAppearanceSource(QObject *parent)
    : DesktopAppearanceSource(DesktopPortal::sessionBus(), desktopThemeSettings(), parent)
{
}

DesktopAppearanceSource::DesktopAppearanceSource(const std::optional<QDBusConnection> &bus,
                                                 ThemeSettings settings, QObject *parent)
    : AppearanceSource(parent), m_bus(bus), m_themeSettings(std::move(settings))
{
    for (const std::unique_ptr<DesktopThemeSetting> &setting : m_themeSettings)
        connect(setting.get(), &DesktopThemeSetting::changed, this,
                &DesktopAppearanceSource::update);
    // The palette is captured before the first update() so the palette fallback is available from
    // the start.
    captureSystemPalette();
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
    update();
    if (m_bus && m_bus->isConnected()) {
        DesktopPortal::connectSettingChanged(
            *m_bus, this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        readPortal();
    }
}

DesktopAppearanceSource::~DesktopAppearanceSource() = default;

DesktopAppearanceSource::ThemeSettings DesktopAppearanceSource::desktopThemeSettings()
{
    ThemeSettings settings;
    // On KDE its colour scheme is what the user chose; the GTK theme Plasma announces
    // over XSETTINGS follows it only when the user also set that.
    if (std::unique_ptr<KdeColorScheme> kde = KdeColorScheme::forDesktop())
        settings.push_back(std::move(kde));
    if (std::unique_ptr<XSettingsTheme> xsettings = XSettingsTheme::forDisplay())
        settings.push_back(std::move(xsettings));
    return settings;
}

QColor DesktopAppearanceSource::accentColor() const
{
    if (m_systemPalette)
        return m_systemPalette->color(QPalette::Active, QPalette::Highlight);
    // Qt's own default highlight, which is what an unthemed desktop shows.
    return QColor(0x30, 0x8C, 0xC6);
}

void DesktopAppearanceSource::readPortal()
{
    // Asked without blocking: the portal may be started on demand. Until it answers, the
    // palette decides.
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus->asyncCall(DesktopPortal::readCall(appearanceGroup, colorSchemeKey), 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                // The watcher is deleted later because it is still inside its finished signal.
                call->deleteLater();
                const QDBusMessage reply = call->reply();
                // An error or timeout keeps whatever the portal gave before.
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                    return;
                setPortalScheme(schemeOf(reply.arguments().constFirst()));
            });
}

void DesktopAppearanceSource::onSettingChanged(const QString &group, const QString &key,
                                               const QDBusVariant &value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    setPortalScheme(schemeOf(value.variant()));
}

void DesktopAppearanceSource::setPortalScheme(std::optional<uint> scheme)
{
    // An empty value clears an earlier portal answer, so the theme settings and the palette decide
    // again.
    m_portalScheme = scheme;
    update();
}

bool DesktopAppearanceSource::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) {
        captureSystemPalette();
        update();
    }
    return AppearanceSource::eventFilter(watched, event);
}

void DesktopAppearanceSource::captureSystemPalette()
{
    if (!qGuiApp)
        return;
    const QPalette palette = QGuiApplication::palette();
    // A palette the application set itself has resolved roles; the desktop's has none.
    if (palette.resolveMask() != 0)
        return;
    // A palette the application set leaves the last desktop palette in place rather than clearing
    // it.
    m_systemPalette = palette;
}

void DesktopAppearanceSource::update()
{
    bool dark = false;
    std::optional<bool> themeSetting;
    // The loop stops at the first setting with an answer; when none has one, themeSetting ends
    // empty.
    for (const std::unique_ptr<DesktopThemeSetting> &setting : m_themeSettings) {
        themeSetting = setting->prefersDark();
        if (themeSetting)
            break;
    }
    if (m_portalScheme) {
        dark = *m_portalScheme == 1;
    } else if (themeSetting) {
        dark = *themeSetting;
    } else if (m_systemPalette) {
        // A window lightness of 0.2 against text of 0.9, for example, reads as dark.
        dark = m_systemPalette->color(QPalette::Window).lightnessF() <
               m_systemPalette->color(QPalette::WindowText).lightnessF();
    }
    // Equal results emit nothing, so repeated updates from several sources do not repeat the
    // signal.
    if (dark == m_isDark)
        return;
    m_isDark = dark;
    emit changed();
}

} // namespace tolvi
