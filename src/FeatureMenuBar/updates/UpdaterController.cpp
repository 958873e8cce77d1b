/*
 * Owns the program's update service, creating it on first use, and runs two kinds of check against
 * it: scheduled background checks and the check the user starts. A background check that finds an
 * offer turns it into the pending update, after downloading the file first when automatic
 * downloads are on. The user's check cancels any background work and opens the update window,
 * which is kept for reuse. The pending update, the downloaded version and file, and the
 * running-check flag are shared by both paths, and every change of the pending update goes through
 * setPendingUpdate so that onPendingUpdateChanged fires.
 */
#include "FeatureMenuBar/updates/UpdaterController.h"

#include "FeatureMenuBar/updates/UpdateWindow.h"
#include "database/DemoMode.h"
#include "platform/Clock.h"
#include "platform/DefaultsStore.h"
#include "system/TolviLog.h"

#include <QCheckBox>

namespace tolvi {

// Delegates with the build's configuration factory, the standard defaults, the main-thread
// scheduler and the current demo-mode state.
UpdaterController::UpdaterController(QObject *parent)
    : UpdaterController(&UpdateService::Configuration::forBuild, DefaultsStore::standard(),
                        Scheduler::mainThread(), DemoMode::isOn(), parent)
{
}

// The configuration is kept as a callable and is only invoked when controller() first builds the
// service.
UpdaterController::UpdaterController(std::function<UpdateService::Configuration()> configuration,
                                     DefaultsStore &defaults, Scheduler &scheduler, bool demoMode,
                                     QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_demoMode(demoMode)
{
}

UpdaterController::~UpdaterController()
{
    // m_window is a QPointer, so if the window was already destroyed this deletes null, which does
    // nothing.
    delete m_window;
}

UpdateService &UpdaterController::controller()
{
    // The service is parented to this controller, so Qt destroys it along with the controller.
    if (!m_service)
        m_service = new UpdateService(m_configuration(), this);
    return *m_service;
}

void UpdaterController::start()
{
    // In demo mode no calls are scheduled, so both ScheduledCall handles stay null.
    if (m_demoMode)
        return;
    // A zero delay defers the launch check to the scheduler's next turn instead of running it
    // inside start().
    m_launchCheck =
        m_scheduler.after(std::chrono::milliseconds(0), [this] { checkInBackground(); });
    // scheduledCheckInterval is 24 × 3600 = 86400 seconds, so after the launch check one check
    // runs per day.
    m_dailyCheck = m_scheduler.every(Scheduler::fromSeconds(scheduledCheckInterval),
                                     [this] { checkInBackground(); });
}

bool UpdaterController::automaticallyDownloadsUpdates() const
{
    return m_defaults.boolValue(automaticDownloadsKey);
}

void UpdaterController::setAutomaticallyDownloadsUpdates(bool enabled)
{
    m_defaults.setBool(automaticDownloadsKey, enabled);
}

bool UpdaterController::pendingUpdateCanBeInstalled() const
{
    // Installable in two cases: the offer carries a download URL, or it matches the version
    // already downloaded and a file path is recorded. For example, an offer of "2.1" with no URL
    // gives true only when m_downloadedVersion is "2.1" and m_downloadedFile is set.
    return m_pendingUpdate &&
           (!m_pendingUpdate->downloadURL.isEmpty() ||
            (m_pendingUpdate->version == m_downloadedVersion && !m_downloadedFile.isEmpty()));
}

void UpdaterController::setPendingUpdate(std::optional<UpdateOffer> offer)
{
    m_pendingUpdate = std::move(offer);
    // Fires on every assignment, even when the new value equals the old one.
    if (onPendingUpdateChanged)
        onPendingUpdateChanged();
}

void UpdaterController::checkInBackground()
{
    // The first scheduled check is what creates the service when the user has not checked yet.
    UpdateService &service = controller();
    // A scheduled check neither interrupts the user's own check nor runs twice at once.
    if (m_backgroundCheckRunning || service.isBusy() || (m_window && m_window->isVisible()))
        return;
    if (!service.isConfigured())
        return; // nothing to ask; the user's check says so
    // Set before the asynchronous check begins so a second scheduled call returns early; every
    // branch of the callbacks clears it again.
    m_backgroundCheckRunning = true;
    service.check([this](const UpdateService::CheckResult &result) {
        // Any status other than an available update ends the cycle and clears a stale pending
        // update.
        if (result.status != UpdateService::CheckResult::Status::updateAvailable) {
            m_backgroundCheckRunning = false;
            updateCycleEnded();
            return;
        }
        // Copied because the download callback captures the offer after result is gone.
        const UpdateOffer offer = *result.offer;
        // The offer is announced without downloading when automatic downloads are off, when there
        // is only a release page, or when this version is already downloaded (downloaded "2.1",
        // offer "2.1").
        if (!automaticallyDownloadsUpdates() || offer.downloadURL.isEmpty() ||
            m_downloadedVersion == offer.version) {
            m_backgroundCheckRunning = false;
            setPendingUpdate(offer);
            return;
        }
        controller().download(offer, {},
                              [this, offer](const UpdateService::DownloadResult &download) {
                                  // The flag stays set for the whole download, so scheduled checks
                                  // skip until it finishes.
                                  m_backgroundCheckRunning = false;
                                  if (download.succeeded) {
                                      // Only a successful download replaces the recorded version
                                      // and file; a failure keeps the earlier pair.
                                      m_downloadedVersion = offer.version;
                                      m_downloadedFile = download.filePath;
                                  }
                                  // Announced either way: the user's check will try the download
                                  // again.
                                  setPendingUpdate(offer);
                              });
    });
}

void UpdaterController::checkForUpdates()
{
    UpdateService &service = controller();
    // Cleared first, so closing the window later cancels the window's own work in userAttended.
    m_backgroundCheckRunning = false;
    // Stops whatever the service is doing, including a background check or download in progress.
    service.cancel();
    if (!m_window) {
        // The window is built once and reused, so its signal connections are made only once.
        m_window = new UpdateWindow(service, service.configuration().currentVersion);
        // The checkbox starts from the stored default, and toggling it writes back through
        // setAutomaticallyDownloadsUpdates.
        m_window->automaticDownloads()->setChecked(automaticallyDownloadsUpdates());
        connect(m_window, &UpdateWindow::automaticDownloadsToggled, this,
                &UpdaterController::setAutomaticallyDownloadsUpdates);
        connect(m_window, &UpdateWindow::closed, this, &UpdaterController::userAttended);
    }
    // A file that was already downloaded for the pending version is shown directly rather than
    // checking again.
    if (m_pendingUpdate && m_pendingUpdate->version == m_downloadedVersion &&
        !m_downloadedFile.isEmpty())
        m_window->showDownloaded(*m_pendingUpdate, m_downloadedFile);
    else
        m_window->startCheck();
    bringToFront(m_window);
}

void UpdaterController::updateCycleEnded()
{
    // The guard keeps onPendingUpdateChanged from firing when nothing was pending.
    if (m_pendingUpdate)
        setPendingUpdate(std::nullopt);
}

// Runs when the window closes. The service is cancelled only when it exists and no background
// check holds it, so closing the window never creates the service or cancels scheduled work.
void UpdaterController::userAttended()
{
    // A check or download the window was showing ends with it.
    if (m_service && !m_backgroundCheckRunning)
        m_service->cancel();
    if (m_pendingUpdate)
        setPendingUpdate(std::nullopt);
}

} // namespace tolvi
