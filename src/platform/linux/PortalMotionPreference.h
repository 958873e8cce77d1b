#pragma once

#include "platform/MotionPreference.h"

#include <QDBusVariant>
#include <QObject>

namespace tolvi {

// Reduce motion as the desktop portal reports it: GNOME's "enable-animations" set to false,
// or KDE's "AnimationDurationFactor" of 0. The settings are read once, with a short time
// limit so a missing portal cannot stall the caller, and then followed through the portal's
// SettingChanged signal.
class PortalMotionPreference final : public QObject, public MotionPreference
{
    Q_OBJECT
public:
    explicit PortalMotionPreference(QObject *parent = nullptr);
    bool reduceMotion() const override { return m_gnomeReduce || m_kdeReduce; }

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void take(const QString &group, const QString &key, const QVariant &value);

    bool m_gnomeReduce = false;
    bool m_kdeReduce = false;
};

} // namespace tolvi
