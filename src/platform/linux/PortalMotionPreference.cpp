/*
 * Follows the desktop's reduce-motion setting through the XDG portal. The constructor reads
 * GNOME's and KDE's keys with blocking calls of at most 300 ms each, then subscribes to
 * SettingChanged. The first reads and later signals both go through take(), which keeps one flag
 * per desktop. system() hands out a single process-wide instance.
 */
#include "platform/linux/PortalMotionPreference.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace tolvi {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrapped(QVariant value)
{
    // At most three layers are removed, so a value that keeps nesting cannot loop; a variant
    // inside a variant holding false comes out as plain false after two rounds.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>()
                    && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++i)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalMotionPreference::PortalMotionPreference(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus both flags stay false and no signal is followed.
    if (!bus.isConnected())
        return;
    for (const auto &[group, key] : {std::pair{gnomeGroup, gnomeKey}, std::pair{kdeGroup, kdeKey}}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                           settingsInterface, QStringLiteral("Read"));
        call << group << key;
        const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            take(group, key, unwrapped(reply.arguments().constFirst()));
    }
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void PortalMotionPreference::onSettingChanged(const QString &group, const QString &key,
                                              const QDBusVariant &value)
{
    take(group, key, unwrapped(value.variant()));
}

void PortalMotionPreference::take(const QString &group, const QString &key, const QVariant &value)
{
    // GNOME's value counts only when it arrives as a bool; false, meaning animations off, means
    // reduce.
    if (group == gnomeGroup && key == gnomeKey && value.metaType() == QMetaType::fromType<bool>())
        m_gnomeReduce = !value.toBool();
    else if (group == kdeGroup && key == kdeKey) {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        // A value that does not convert, or any factor other than exactly 0, clears the KDE flag;
        // 0.5, for example, leaves motion on.
        m_kdeReduce = ok && factor == 0.0;
    }
}

MotionPreference &MotionPreference::system()
{
    static PortalMotionPreference preference;
    return preference;
}

} // namespace tolvi
