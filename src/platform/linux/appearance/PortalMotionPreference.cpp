/*
 * Reads two portal settings, GNOME's animation switch and KDE's animation duration factor, into
 * one reduce-motion flag each. It reads each setting once when built and then updates from change
 * signals. The same take() parses both the replies and the signalled values, so the two paths
 * agree. reduceMotion() ORs the flags.
 */
#include "platform/linux/appearance/PortalMotionPreference.h"

#include "platform/linux/appearance/DesktopPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace tolvi {

namespace {

const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

} // namespace

PortalMotionPreference::PortalMotionPreference(QObject *parent)
    : PortalMotionPreference(DesktopPortal::sessionBus(), parent)
{
}

PortalMotionPreference::PortalMotionPreference(const std::optional<QDBusConnection> &portalBus,
                                               QObject *parent)
    : QObject(parent)
{
    // With no connected bus, both flags stay false and no signal is connected.
    if (!portalBus || !portalBus->isConnected())
        return;
    QDBusConnection bus = *portalBus;
    for (const auto &[group, key] :
         {std::pair{gnomeGroup, gnomeKey}, std::pair{kdeGroup, kdeKey}}) {
        // Each read blocks for at most 300 ms; an error reply or a timeout leaves that flag false.
        const QDBusMessage reply = bus.call(DesktopPortal::readCall(group, key), QDBus::Block, 300);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            take(group, key, DesktopPortal::unwrapped(reply.arguments().constFirst()));
    }
    DesktopPortal::connectSettingChanged(bus, this,
                                         SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void PortalMotionPreference::onSettingChanged(const QString &group, const QString &key,
                                              const QDBusVariant &value)
{
    take(group, key, DesktopPortal::unwrapped(value.variant()));
}

void PortalMotionPreference::take(const QString &group, const QString &key, const QVariant &value)
{
    // A GNOME value that is not a bool is ignored and the flag keeps its earlier state.
    if (group == gnomeGroup && key == gnomeKey && value.metaType() == QMetaType::fromType<bool>())
        m_gnomeReduce = !value.toBool();
    else if (group == kdeGroup && key == kdeKey) {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        // Only a factor of exactly 0 sets the flag; 0.5 or a value that does not parse clears it.
        m_kdeReduce = ok && factor == 0.0;
    }
}

MotionPreference &MotionPreference::system()
{
    static PortalMotionPreference preference;
    return preference;
}

} // namespace tolvi
