#include "app/AppDelegate.h"

#include "app/PreferenceKeys.h"
#include "app/UserNotice.h"

#include "DesignSystem/TolviApplicationStyle.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FeatureHistoryUI/ClipboardListViewModel.h"
#include "FeatureMenuBar/FirstRunSurface.h"
#include "FeatureMenuBar/MenuBarController.h"
#include "FeatureMenuBar/OnboardingWindow.h"
#include "FeatureMenuBar/PanelWindowController.h"
#include "FeatureMenuBar/ToastWindowController.h"
#include "FeatureMenuBar/updates/UpdaterController.h"
#include "FeatureMenuBar/updates/UsageSignalClient.h"
#include "clipboard/BackgroundRetentionSweep.h"
#include "clipboard/ClipboardPasteboardWriter.h"
#include "clipboard/DemoData.h"
#include "clipboard/HistoryRetention.h"
#include "clipboard/LimitChangeSweep.h"
#include "clipboard/OwnWriteTracker.h"
#include "clipboard/PasteBackCoordinator.h"
#include "clipboard/PasteboardMonitor.h"
#include "database/AppDatabase.h"
#include "database/DataFolder.h"
#include "database/DemoMode.h"
#include "database/HistoryCheck.h"
#include "database/HistoryCheckRecord.h"
#include "database/HistoryGuard.h"
#include "database/HistoryRepair.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/Clock.h"
#include "platform/DefaultsStore.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/desktop/DesktopEntryDirectory.h"
#include "platform/linux/files/FreedesktopTrash.h"
#include "platform/linux/media/FfmpegVideoFrameExtractor.h"
#include "platform/linux/media/QtImageCodec.h"
#include "platform/x11/X11CopySource.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SyntheticInput.h"
#include "platform/x11/X11WindowSystem.h"
#include "settings/SettingsWindowController.h"
#include "system/AccessibilityPermission.h"
#include "system/BuildInfo.h"
#include "system/NumberedShortcutsController.h"
#include "system/PanelToggleShortcut.h"
#include "system/SettingsStore.h"
#include "system/TolviLog.h"
#include "toaster/ToastManager.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <limits>

namespace tolvi {

namespace {
using namespace std::chrono_literals;
constexpr double pasteboardPollInterval = 0.4;
constexpr std::chrono::milliseconds retentionInterval = 1800s;
constexpr double copiedToastDuration = 2.5;
constexpr double historyClearedToastDuration = 2.5;

// A failed start must not pass for a running program that does nothing: the reason goes to
// standard error always, and to the user in a message box wherever windows can be shown.
void reportStartupFailure(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    TolviLog::error([&] { return QStringLiteral("Failed to start: ") + text; },
                    QStringLiteral("AppDelegate"), LogCategories::appLifecycle);
    fprintf(stderr, "Failed to start: %s\n", error.what());
    fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return; // nobody could see or dismiss the box
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tolvi"),
                    QStringLiteral("Tolvi could not open its history in %1.\n\n%2")
                        .arg(AppDatabase::defaultDatabaseURL(), text),
                    QMessageBox::Ok);
    // SIGTERM must end the program while the box waits for the user, too.
    if (TerminationSignals *termination = TerminationSignals::instance())
        QObject::connect(termination, &TerminationSignals::requested, &box, &QMessageBox::reject);
    box.exec();
}
} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    // Icon and name lookups on the thread pool read services this object owns: they finish
    // before those services go. Each is a short read of a desktop entry or an image file.
    QThreadPool::globalInstance()->waitForDone();
}

bool AppDelegate::applicationDidFinishLaunching()
{
    // Toasts are off unless the user turned them on, now or under the older setting.
    ToastManager::defaultIsEnabled = false;
    ToastManager::migrateLegacyEnabledSetting(PreferenceKeys::legacyToastsEnabled,
                                              DefaultsStore::standard());

    // Every window, menu and dialog from here on, the start-up failure's message box
    // included, is drawn in the theme: the look is set up as the first of them is made.
    m_applicationStyle = std::make_unique<TolviApplicationStyle>(
        TolviThemeManager::shared(), TolviApplicationStyle::Timing::atFirstWidget);

    // Outside demonstration mode one signal says that the program started (dropped unless the
    // build names an address for it).
    if (!DemoMode::isOn()) {
        UsageSignalClient &signals_ = UsageSignalClient::shared();
        signals_.configure(BuildInfo::analyticsIdentifier());
        signals_.start();
        signals_.send(QStringLiteral("appLaunched"));
    }

    try {
        runStartup();
    } catch (const std::exception &error) {
        reportStartupFailure(error);
        return false;
    }
    return true;
}

void AppDelegate::runStartup()
{
    // The history comes first: opening and migrating it throws when the file is unusable,
    // and nothing else may start on a history it cannot keep.
    std::optional<HistoryRecovery> recovery;
    const QString databasePath = AppDatabase::defaultDatabaseURL();
    // What the last run left is read before the file is opened, which changes it.
    m_historyCheckRecord = std::make_unique<HistoryCheckRecord>(databasePath, Clock::system());
    // After a clean exit that left the file as it was, the bounded integrity check is
    // skipped: it would only delay the first copy, and SQLite still reports damage it meets.
    m_database =
        AppDatabase::open(databasePath, recovery,
                          m_historyCheckRecord->reasonAtStart() == HistoryCheckRecord::Reason::none
                              ? AppDatabase::StartCheck::cheapOnly
                              : AppDatabase::StartCheck::bounded);
    m_historyCheckRecord->historyOpened();
    m_historyGuard =
        std::make_unique<HistoryGuard>(*m_database, Scheduler::mainThread(), showUserNotice);
    if (recovery) {
        m_historyCheckRecord->noteDamage();
        showUserNotice(HistoryGuard::recoveryMessage(*recovery));
        // Only now: a program ended before this line tells of the repair at its next start.
        HistoryRepair::told(databasePath);
    }
    connect(m_historyGuard.get(), &HistoryGuard::recovered, this, [this] {
        if (m_historyCheckRecord)
            m_historyCheckRecord->noteDamage();
    });
    // When there is reason to, the whole file, its indexes and its full-text index are
    // looked through once the program runs, away from the GUI thread: the check above is
    // bounded to keep start-up quick.
    m_historyCheck =
        std::make_unique<HistoryCheck>(*m_database, Scheduler::mainThread(), *m_historyCheckRecord);
    m_repository = std::make_unique<RowkitClipboardRepository>(*m_database);
    m_applications = std::make_unique<DesktopEntryDirectory>();
    m_settingsStore = std::make_unique<SettingsStore>(DefaultsStore::standard(), *m_applications);
    m_settingsStore->reportPreferencesProblems(this, showUserNotice);
    startClipboardEngine();
    m_listViewModel = std::make_unique<ClipboardListViewModel>(
        *m_repository, *m_pasteBackCoordinator, *m_pasteboard, m_media->images(), m_media->videos(),
        m_media->audio(), Scheduler::mainThread());
    m_panelWindow = std::make_unique<PanelWindowController>(
        *m_listViewModel,
        PanelWindowController::Services::standard(
            m_windowSystem.get(), [pool = std::weak_ptr<DatabasePool>(m_database->dbWriter())] {
                if (const std::shared_ptr<DatabasePool> live = pool.lock())
                    live->releaseIdleMemory();
            }));
    m_togglePanel = [this] { m_panelWindow->toggle(); };

    m_pasteItemAtIndex = [this](int index) { pasteItemAtIndex(index); };
    startShell();
    bindGlobalShortcuts();
    const QPointer<AppDelegate> self(this);
    m_settingsWindowController = std::make_unique<SettingsWindowController>(
        *m_settingsStore, *m_shortcutController,
        [self] {
            if (self)
                self->clearHistory();
            else
                ToastManager::shared().info(QStringLiteral("History cleared"),
                                            historyClearedToastDuration);
        },
        SettingsServices::system(*m_windowSystem, *m_applications, *m_pasteboard));
    m_menuBarController->onOpenSettings = [self] {
        if (self)
            self->showSettings();
    };
    m_panelWindow->setOnOpenSettings([self] {
        if (self)
            self->showSettings();
    });

    m_monitor->start(pasteboardPollInterval);
    m_retentionSweep = std::make_unique<BackgroundRetentionSweep>(
        BackgroundRetentionSweep::onOwnConnection(m_database->dbWriter()->path(), m_media->images(),
                                                  m_media->videos(), m_media->audio()));
    // The sweep commits through a connection of its own: the history's observers are told
    // once its rows are pruned, and read its result once; a sweep that removed no row
    // changes no list, and a whole history is not read again for it.
    connect(m_retentionSweep.get(), &BackgroundRetentionSweep::pruned, this,
            [this](bool removedRows) {
                if (removedRows && m_database)
                    m_database->dbWriter()->announceAllTablesChanged();
                resumeRecordingAfterPrune();
            });
    connect(m_retentionSweep.get(), &BackgroundRetentionSweep::swept, this,
            [this] { resumeRecordingAfterPrune(); });
    m_retentionTimer =
        Scheduler::mainThread().every(retentionInterval, [this] { performRetentionSweep(); });
    m_limitChangeSweep = std::make_unique<LimitChangeSweep>(
        *m_settingsStore, Scheduler::mainThread(), [this] { performRetentionSweep(); });
    showFirstRunSurface();
    // The first sweep is asked for once everything else has started: it runs on its own
    // thread, and its log line tells that the program is up. A history without an item or
    // a media file has nothing to sweep: its thread and connection are not started for it.
    // Its log line is written all the same.
    if (startupSweepHasWork())
        performRetentionSweep();
    else
        HistoryRetention::reportNothingToSweep();
}

bool AppDelegate::startupSweepHasWork()
{
    try {
        return HistoryRetention::hasAnythingToSweep(*m_repository, *m_media);
    } catch (const std::exception &) {
        return true; // the sweep reads again and logs what fails
    }
}

void AppDelegate::startShell()
{
    // Looking the icon up in the icon theme and drawing its artwork wait until a window
    // needs them: none does during start-up, and an idle program in the tray never does.
    QGuiApplication::setWindowIcon(deferredApplicationIcon());
    ClipboardListViewModel *viewModel = m_listViewModel.get();
    PasteBackCoordinator *coordinator = m_pasteBackCoordinator.get();
    MenuBarController::History history;
    // Only the first rows of the history order: the menu opens at once on any history size.
    history.fetchQuickAccessItems = [viewModel](int limit) {
        return viewModel->fetchQuickAccessItems(limit).toList();
    };
    history.pasteBack = [viewModel](const ClipboardItem &item,
                                    const std::optional<RunningApp> &app) {
        viewModel->pasteBack(item, app);
    };
    history.captureFrontmostApp = [coordinator] { return coordinator->captureFrontmostApp(); };
    m_menuBarController = std::make_unique<MenuBarController>(
        std::move(history), std::make_unique<UpdaterController>());
    m_shortcutController = std::make_unique<NumberedShortcutsController>();
    const QPointer<AppDelegate> self(this);
    m_menuBarController->setPanel(
        {[self] {
             if (self && self->m_togglePanel)
                 self->m_togglePanel();
         },
         [self] { return self && self->m_panelWindow && self->m_panelWindow->isVisible(); }});
    // Trays that read the menu before showing it get the current history.
    connect(viewModel, &ClipboardListViewModel::itemsChanged, m_menuBarController.get(),
            &MenuBarController::historyDidChange);
    m_menuBarController->showStatusItem();

    // From now on every toast of the toast manager is shown on screen.
    ToastWindowController::shared();

    const QPointer<SettingsStore> settings(m_settingsStore.get());
    m_onboardingWindowController = std::make_unique<OnboardingWindowController>([settings] {
        if (settings)
            settings->setHasCompletedOnboarding(true);
    });
}

void AppDelegate::showFirstRunSurface()
{
    switch (decideFirstRunSurface(m_settingsStore->hasCompletedOnboarding(),
                                  AccessibilityPermission::isTrusted())) {
    case FirstRunSurface::onboarding:
        m_onboardingWindowController->show();
        break;
    case FirstRunSurface::accessibilityAlert:
        // The alert is modal: it comes once the program is running, not inside start-up.
        QTimer::singleShot(0, this, [] {
            AccessibilityPermission::presentAccessDeniedAlert(QStringLiteral(
                "Tolvi cannot paste items automatically: this display does not offer the XTEST "
                "extension that pasting needs, or it is a Wayland session. Paste manually with "
                "Ctrl+V for now."));
        });
        break;
    case FirstRunSurface::none:
        break;
    }
}

void AppDelegate::startClipboardEngine()
{
    m_ownWriteTracker = std::make_shared<OwnWriteTracker>();
    const QString dataFolder = DataFolder::path();
    m_imageCodec = std::make_unique<QtImageCodec>();
    m_trash = std::make_unique<FreedesktopTrash>();
    m_videoFrames = std::make_unique<FfmpegVideoFrameExtractor>();
    ImageStorage images(dataFolder, *m_imageCodec, *m_trash);
    VideoStorage videos(dataFolder, *m_videoFrames, *m_imageCodec, *m_trash);
    AudioStorage audio(dataFolder, *m_trash);
    m_media.emplace(std::move(images), std::move(videos), std::move(audio));

    if (DemoMode::isOn())
        DemoData::seed(*m_repository, m_media->images(), Clock::system().now());

    m_pasteboard = std::make_unique<X11Pasteboard>();
    // Every copy in turn, each stored while the next ones wait: none replaces another.
    m_clipboardChanges = std::make_unique<X11ClipboardChanges>(*m_pasteboard);
    m_windowSystem = std::make_unique<X11WindowSystem>(*m_applications);
    // What is recorded: every copy but the concealed ones and those of excluded applications.
    RecordingPolicy policy(*m_settingsStore,
                           std::make_unique<X11CopySource>(*m_clipboardChanges, *m_windowSystem));
    m_monitor = std::make_unique<PasteboardMonitor>(
        *m_clipboardChanges, std::move(policy), m_ownWriteTracker, *m_repository, *m_media,
        Clock::system(), Scheduler::mainThread(), std::make_unique<CaptureThread>());
    connect(m_monitor.get(), &PasteboardMonitor::itemCaptured, this,
            [] { ToastManager::shared().success(QStringLiteral("Copied"), copiedToastDuration); });
    connect(m_monitor.get(), &PasteboardMonitor::storeFailing, this, showUserNotice);
    // The copy that met a damaged history is saved in the fresh one.
    connect(m_historyGuard.get(), &HistoryGuard::recovered, this,
            [this] { m_monitor->storeCopyLostToDamage(); });

    // A copy is recorded as soon as it has been read: the monitor, once started, polls when
    // the pasteboard tells of a change. Without a display there is nothing left to do.
    m_pasteboard->setDisplayLostHandler([] { QCoreApplication::exit(0); });
    // However the program ends (Quit, a signal, a hang-up), a copy made just before is stored
    // first. Not while a sweep holds the history: the monitor waits for it then.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_monitor->isRunning())
            m_monitor->finishCapturing(std::chrono::seconds(2));
    });

    // The writer reads media from storages of its own on the same data folder.
    ClipboardPasteboardWriter writer(
        ImageStorage(dataFolder, *m_imageCodec, *m_trash),
        VideoStorage(dataFolder, *m_videoFrames, *m_imageCodec, *m_trash),
        AudioStorage(dataFolder, *m_trash), m_ownWriteTracker);
    m_pasteBackCoordinator = std::make_unique<PasteBackCoordinator>(
        std::move(writer), *m_pasteboard, *m_windowSystem, X11SyntheticInput::shared(),
        PasteBackCoordinator::Permission{
            [] { return AccessibilityPermission::isTrusted(); },
            [](const QString &text) { AccessibilityPermission::presentAccessDeniedAlert(text); }},
        Scheduler::mainThread());
}

void AppDelegate::performRetentionSweep()
{
    // A limit that was not read from the user's preferences removes nothing.
    const SettingsStore::RetentionLimits limits = m_settingsStore->retentionLimits();
    // A capture stores its row on the GUI thread, and would wait there for the sweep's
    // transaction (seconds, for a large prune): the monitor holds its poll until the rows
    // are pruned and then records the copies made meanwhile.
    m_monitor->holdPolling();
    // Read here, on the GUI thread; the sweep itself runs on its own thread.
    m_retentionSweep->request({limits.maxCount, limits.maxAge});
}

void AppDelegate::resumeRecordingAfterPrune()
{
    // Polling again, and at once: the copy made while the rows were pruned is recorded now.
    // What the sweep does after the prune (media files, merging the full-text index) holds
    // the history's write lock only for short steps, which a copy can wait for.
    if (!m_retentionSweep->hasWaitingRequest())
        m_monitor->resumePolling();
}

void AppDelegate::pasteItemAtIndex(int index)
{
    // The application in front is taken before anything of ours can come forward. The slot
    // pastes from the list as the panel last filtered it.
    m_listViewModel->pasteBackSlot(index, m_pasteBackCoordinator->captureFrontmostApp());
}

void AppDelegate::showSettings()
{
    if (m_settingsWindowController)
        m_settingsWindowController->show();
}

void AppDelegate::clearHistory()
{
    // The view model keeps the pinned items and their media and moves every other media file
    // to the Trash; the toast comes in every case.
    if (m_listViewModel)
        m_listViewModel->clearHistory();
    ToastManager::shared().info(QStringLiteral("History cleared"), historyClearedToastDuration);
}

void AppDelegate::bindGlobalShortcuts()
{
    // Quick paste is always digit N under the stored modifier set: bound now, and again on
    // every change of the set (the subscription also replays the current set at once).
    m_shortcutController->applyMasterKey(m_settingsStore->masterKeyModifiers());
    m_settingsStore->subscribeMasterKeyModifiers(this, [this](MasterKeyModifiers modifiers) {
        m_shortcutController->applyMasterKey(modifiers);
    });
    // The registry outlives this object; its handlers must not reach a destroyed delegate.
    const QPointer<AppDelegate> self(this);
    m_shortcutController->registerHandlers([self](int index) {
        if (self && self->m_pasteItemAtIndex)
            self->m_pasteItemAtIndex(index);
    });
    PanelToggleShortcut::registerHandler([self] {
        TolviLog::debug([] { return QStringLiteral("Global hotkey fired"); },
                        QStringLiteral("AppDelegate"), LogCategories::shortcuts);
        if (self && self->m_togglePanel)
            self->m_togglePanel();
    });
}

} // namespace tolvi
