#include "platform/linux/DesktopAppearanceSource.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>

namespace tolvi {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Without an address or the standard socket, asking for the session bus would start a
// private bus of its own, which has no portal on it.
bool sessionBusAvailable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// The portal wraps the value in one or two variants depending on its version.
std::optional<uint> schemeOf(QVariant value)
{
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() &&
                        value.userType() == qMetaTypeId<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || (scheme != 1 && scheme != 2))
        return std::nullopt;
    return scheme;
}

} // namespace

DesktopAppearanceSource::DesktopAppearanceSource(QObject *parent)
    : DesktopAppearanceSource(sessionBusAvailable() ? std::optional(QDBusConnection::sessionBus())
                                                    : std::nullopt,
                              parent)
{
}

DesktopAppearanceSource::DesktopAppearanceSource(const std::optional<QDBusConnection> &bus,
                                                 QObject *parent)
    : AppearanceSource(parent), m_bus(bus)
{
    captureSystemPalette();
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
    update();
    if (m_bus && m_bus->isConnected()) {
        // The slot's QDBusVariant parameter must be a known type before QtDBus parses the
        // slot's signature, or the connection is silently refused.
        qRegisterMetaType<QDBusVariant>();
        m_bus->connect(portalService, portalPath, settingsInterface,
                       QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        readPortal();
    }
}

DesktopAppearanceSource::~DesktopAppearanceSource() = default;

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
    QDBusMessage message = QDBusMessage::createMethodCall(
        portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    message << appearanceGroup << colorSchemeKey;
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusMessage reply = call->reply();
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
    m_systemPalette = palette;
}

void DesktopAppearanceSource::update()
{
    bool dark = false;
    if (m_portalScheme) {
        dark = *m_portalScheme == 1;
    } else if (m_systemPalette) {
        dark = m_systemPalette->color(QPalette::Window).lightnessF() <
               m_systemPalette->color(QPalette::WindowText).lightnessF();
    }
    if (dark == m_isDark)
        return;
    m_isDark = dark;
    emit changed();
}

} // namespace tolvi
