#pragma once

#include "platform/MotionPreference.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace tolvi {

// Reduce motion as the desktop portal reports it: GNOME's "enable-animations" set to false,
// or KDE's "AnimationDurationFactor" of 0. The settings are read once, with a short time
// limit so a missing portal cannot stall the caller, and then followed through the portal's
// SettingChanged signal.
class PortalMotionPreference final : public QObject, public MotionPreference
{
    Q_OBJECT
public:
    // On the session bus, when there is one.
    explicit PortalMotionPreference(QObject *parent = nullptr);
    // On the given bus; none reads nothing and never reduces motion.
    explicit PortalMotionPreference(const std::optional<QDBusConnection> &bus,
                                    QObject *parent = nullptr);
    bool reduceMotion() const override { return m_gnomeReduce || m_kdeReduce; }

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void take(const QString &group, const QString &key, const QVariant &value);

    bool m_gnomeReduce = false;
    bool m_kdeReduce = false;
};

} // namespace tolvi
