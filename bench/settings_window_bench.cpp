// The settings window on a real X display with a window manager, measured from the call that
// the tray's "Settings…" makes to the window painted on screen: the first showing in the
// process (which builds the window and the General pane), a showing after the window was
// closed, and each pane built and painted when its tab is chosen. Two hundred desktop
// entries are installed and thirty of them (and a few uninstalled ids) are excluded, so the
// Privacy section has a realistic list to name. Runs on DISPLAY when set, else on a private
// Xvfb with openbox that it starts.

#include "DesignSystem/TolviThemeManager.h"
#include "chordkit/HotkeyRegistry.h"
#include "platform/DefaultsStore.h"
#include "platform/linux/desktop/DesktopEntryDirectory.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11WindowSystem.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindowController.h"
#include "system/NumberedShortcutsController.h"
#include "system/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace tolvi {
namespace {

// Tells when a widget of one window has been painted.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintWatcher() override { qApp->removeEventFilter(this); }
    void reset() { m_painted = false; }
    // Runs the event loop until the window painted, then lets the rest of that frame finish.
    void waitForPaint()
    {
        QElapsedTimer limit;
        limit.start();
        while (!m_painted && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(object);
            if (widget && widget->window() == m_window)
                m_painted = true;
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_painted = false;
};

// The realistic desktop of one run: 200 applications with names in two languages, icons
// and categories, some with actions; the excluded list names 30 of them and 3 that are gone.
void installApplications(const QString &dataHome, DefaultsStore &defaults)
{
    const QString folder = dataHome + QStringLiteral("/applications");
    QDir().mkpath(folder);
    static const char *words[] = {"Photo", "Note", "Mail",  "Chess", "Music", "Map",  "Code",
                                  "Draw",  "Chat", "Files", "Clock", "Paint", "Scan", "Disk"};
    QStringList excluded{QStringLiteral("gone.one"), QStringLiteral("org.gone.Two"),
                         QStringLiteral("gone-three")};
    for (int i = 0; i < 200; ++i) {
        const QString id =
            QStringLiteral("org.example.%1%2").arg(QLatin1String(words[i % 14])).arg(i);
        QFile file(folder + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        if (!file.open(QIODevice::WriteOnly))
            continue;
        QByteArray entry =
            "[Desktop Entry]\nType=Application\nName=" + QByteArray(words[i % 14]) + " " +
            QByteArray::number(i) + "\nName[de]=" + QByteArray(words[(i + 3) % 14]) +
            "\nComment=An application of the benchmark\nExec=/usr/bin/true %U\nIcon=" +
            id.toUtf8() +
            "\nCategories=Utility;Office;\nStartupWMClass=" + QByteArray(words[i % 14]) +
            QByteArray::number(i) + "\n";
        if (i % 5 == 0)
            entry += "Actions=new;\n\n[Desktop Action new]\nName=New\nExec=/usr/bin/true\n";
        file.write(entry);
        if (i % 7 == 0 && excluded.size() < 33)
            excluded.append(id);
    }
    defaults.setStringArray(SettingsStore::excludedAppBundleIDsKey, excluded);
    defaults.setBool(SettingsStore::hasAppliedDefaultExcludedAppsKey, true);
}

struct Program
{
    Program()
    {
        installApplications(qEnvironmentVariable("XDG_DATA_HOME"), DefaultsStore::standard());
        store = std::make_unique<SettingsStore>(DefaultsStore::standard(), applications);
        windows = std::make_unique<X11WindowSystem>(applications);
        numbered = std::make_unique<NumberedShortcutsController>();
        numbered->applyMasterKey(store->masterKeyModifiers());
        TolviThemeManager::shared();
    }
    std::unique_ptr<SettingsWindowController> makeController()
    {
        return std::make_unique<SettingsWindowController>(
            *store, *numbered, [] {}, SettingsServices::system(*windows, applications, pasteboard));
    }

    DesktopEntryDirectory applications;
    X11Pasteboard pasteboard;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<X11WindowSystem> windows;
    std::unique_ptr<NumberedShortcutsController> numbered;
};

std::unique_ptr<Program> program;

double showAndPaint(SettingsWindowController &controller, std::unique_ptr<PaintWatcher> &watcher)
{
    QElapsedTimer timer;
    timer.start();
    controller.show();
    if (!watcher)
        watcher = std::make_unique<PaintWatcher>(controller.window());
    watcher->waitForPaint();
    return double(timer.nsecsElapsed()) / 1e9;
}

void closeAndSettle(QWidget *window)
{
    window->close();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// The first showing in the process: the window, its root view and the General pane are
// built, and the desktop maps and paints the window.
void BM_SettingsWindowFirstShow(benchmark::State &state)
{
    for (auto _ : state) {
        auto controller = program->makeController();
        std::unique_ptr<PaintWatcher> watcher;
        state.SetIterationTime(showAndPaint(*controller, watcher));
        watcher.reset();
        closeAndSettle(controller->window());
    }
}
BENCHMARK(BM_SettingsWindowFirstShow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A new controller each time, after the process has shown one before.
void BM_SettingsWindowBuildAndShow(benchmark::State &state)
{
    for (auto _ : state) {
        auto controller = program->makeController();
        std::unique_ptr<PaintWatcher> watcher;
        state.SetIterationTime(showAndPaint(*controller, watcher));
        watcher.reset();
        closeAndSettle(controller->window());
    }
}
BENCHMARK(BM_SettingsWindowBuildAndShow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Showing the kept window again after it was closed.
void BM_SettingsWindowShowAgain(benchmark::State &state)
{
    auto controller = program->makeController();
    std::unique_ptr<PaintWatcher> watcher;
    showAndPaint(*controller, watcher);
    closeAndSettle(controller->window());
    for (auto _ : state) {
        watcher->reset();
        state.SetIterationTime(showAndPaint(*controller, watcher));
        closeAndSettle(controller->window());
    }
}
BENCHMARK(BM_SettingsWindowShowAgain)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Choosing a tab: the pane is built afresh and painted (transitions finished at once, so
// the figure is the work, not the animation).
void BM_SettingsPane(benchmark::State &state)
{
    const auto tab = SettingsTab(state.range(0));
    const SettingsTab other =
        tab == SettingsTab::general ? SettingsTab::shortcuts : SettingsTab::general;
    auto controller = program->makeController();
    std::unique_ptr<PaintWatcher> watcher;
    showAndPaint(*controller, watcher);
    SettingsView &view = *controller->view();
    for (auto _ : state) {
        view.select(other);
        view.finishTransitions();
        QCoreApplication::processEvents();
        watcher->reset();
        QElapsedTimer timer;
        timer.start();
        view.select(tab);
        view.finishTransitions();
        watcher->waitForPaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(settingsTabInfo(tab).title);
    closeAndSettle(controller->window());
}
BENCHMARK(BM_SettingsPane)
    ->Arg(int(SettingsTab::general))
    ->Arg(int(SettingsTab::shortcuts))
    ->Arg(int(SettingsTab::appearance))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// The first showing of a window whose Privacy section lists a thousand or a hundred
// thousand excluded ids (most of them not installed), as a user who pasted a long list with
// the defaults tool has it: the General pane is built and painted with the list.
void BM_SettingsWindowManyExcluded(benchmark::State &state)
{
    DefaultsStore &defaults = DefaultsStore::standard();
    const QStringList before =
        defaults.stringArray(SettingsStore::excludedAppBundleIDsKey).value_or(QStringList());
    QStringList many = before;
    for (int i = 0; i < state.range(0); ++i)
        many.append(QStringLiteral("org.example.Excluded%1").arg(i));
    defaults.setStringArray(SettingsStore::excludedAppBundleIDsKey, many);
    SettingsStore store(defaults, program->applications);
    for (auto _ : state) {
        auto controller = std::make_unique<SettingsWindowController>(
            store, *program->numbered, [] {},
            SettingsServices::system(*program->windows, program->applications,
                                     program->pasteboard));
        std::unique_ptr<PaintWatcher> watcher;
        state.SetIterationTime(showAndPaint(*controller, watcher));
        watcher.reset();
        closeAndSettle(controller->window());
    }
    defaults.setStringArray(SettingsStore::excludedAppBundleIDsKey, before);
    state.counters["excluded"] = double(many.size());
}
BENCHMARK(BM_SettingsWindowManyExcluded)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Without a display, a private Xvfb with openbox serves for the run.
struct PrivateDisplay
{
    std::unique_ptr<QProcess> xvfb;
    std::unique_ptr<QProcess> windowManager;
};

PrivateDisplay startPrivateDisplay()
{
    PrivateDisplay display;
    display.xvfb = std::make_unique<QProcess>();
    display.xvfb->start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    if (!display.xvfb->waitForStarted(10000) || !display.xvfb->waitForReadyRead(20000))
        return {};
    const QByteArray number = display.xvfb->readLine().trimmed();
    if (number.isEmpty())
        return {};
    qputenv("DISPLAY", ":" + number);
    display.windowManager = std::make_unique<QProcess>();
    display.windowManager->start(QStringLiteral("openbox"), {});
    display.windowManager->waitForStarted(5000);
    QThread::msleep(500);
    return display;
}

} // namespace
} // namespace tolvi

int main(int argc, char **argv)
{
    using namespace tolvi;
    // A private home: the run's preferences, applications and autostart folder are its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    PrivateDisplay display;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        display = startPrivateDisplay();
        if (!display.xvfb) {
            std::fprintf(stderr,
                         "settings_window_bench: no X display, and Xvfb could not be started\n");
            return 1;
        }
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    {
        QApplication application(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        program = std::make_unique<Program>();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        program.reset();
    }
    for (auto *process : {display.windowManager.get(), display.xvfb.get()}) {
        if (process) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
    return 0;
}
