#pragma once

#include "FeatureMenuBar/updates/UpdateService.h"
#include "FeatureMenuBar/updates/UpdateWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tolvi {

class DefaultsStore;
class ScheduledCall;
class Scheduler;

// The program's link to its update service. A scheduled check (at launch and then daily, never
// in demonstration mode) that finds a newer version does not interrupt the user: the offer
// becomes the pending update, which the status item shows as a badge and a menu item. A
// user-initiated check brings the program to the front and shows the update window; once the
// user has dealt with that window, or when a cycle ends without an update, nothing is pending.
//
// Nothing downloaded is ever run: "Install Update" downloads the file, checks it against the
// signed feed and shows it in its folder, or opens the release page.
class UpdaterController : public QObject
{
    Q_OBJECT
public:
    static inline const QString automaticDownloadsKey =
        QStringLiteral("Updater.automaticallyDownloadsUpdates");
    static constexpr double scheduledCheckInterval = 24 * 3600;

    // Over the build's feed, the user's defaults and the main thread; demonstration mode as the
    // launch arguments say.
    UpdaterController(QObject *parent = nullptr);
    UpdaterController(std::function<UpdateService::Configuration()> configuration,
                      DefaultsStore &defaults, Scheduler &scheduler, bool demoMode,
                      QObject *parent = nullptr);
    ~UpdaterController() override;

    // The update service, made on first use.
    UpdateService &controller();
    bool hasController() const { return m_service != nullptr; }

    // The update a scheduled check found and left to the program to announce.
    const std::optional<UpdateOffer> &pendingUpdate() const { return m_pendingUpdate; }
    // Whether the pending update offers a file to install (to download, or downloaded and
    // verified already); false without one or when it only has a release page.
    bool pendingUpdateCanBeInstalled() const;
    // Called after every change of the pending update.
    std::function<void()> onPendingUpdateChanged;

    // Schedules the launch-time check (on the next turn of the event loop) and the daily ones;
    // does nothing in demonstration mode.
    void start();
    // The check of the schedule: silent, it only sets or clears the pending update.
    void checkInBackground();
    // The user's check: brings the update window to the front and checks again there.
    void checkForUpdates();

    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool enabled);

    // What a check reports: an update left to the program to announce becomes the pending one;
    // the end of a cycle without one, or the user having dealt with it, clears it.
    void scheduledCheckFoundUpdate(const UpdateOffer &offer) { setPendingUpdate(offer); }
    void updateCycleEnded();

    // The window of user-initiated checks; none before the first one.
    UpdateWindow *window() const { return m_window; }

private:
    void setPendingUpdate(std::optional<UpdateOffer> offer);
    void userAttended();

    std::function<UpdateService::Configuration()> m_configuration;
    DefaultsStore &m_defaults;
    Scheduler &m_scheduler;
    bool m_demoMode;
    UpdateService *m_service = nullptr;
    std::optional<UpdateOffer> m_pendingUpdate;
    // The verified file of an automatic download, by version.
    QString m_downloadedVersion;
    QString m_downloadedFile;
    QPointer<UpdateWindow> m_window;
    std::unique_ptr<ScheduledCall> m_launchCheck;
    std::unique_ptr<ScheduledCall> m_dailyCheck;
    bool m_backgroundCheckRunning = false;
};

} // namespace tolvi
