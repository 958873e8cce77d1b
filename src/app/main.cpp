#include "app/AppDelegate.h"
#include "app/ProgramLaunch.h"
#include "platform/linux/AllocatorTuning.h"
#include "platform/linux/FontConfigurationRelease.h"
#include "platform/linux/TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    tolvi::ProgramLaunch launch(argc, argv);
    if (const std::optional<int> status = launch.beforeApplication())
        return *status;
    tolvi::AllocatorTuning::keepLargeBlocksOnHeap();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvi"));
    QApplication::setOrganizationName(QStringLiteral("Tolvi"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVI_VERSION));
    // The program lives in the tray; closing one of its windows must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (const std::optional<int> status = launch.afterApplication())
        return *status;

    // Declared here, it is destroyed after the delegate and its windows, before the
    // application.
    const tolvi::FontConfigurationRelease fontConfigurationRelease;
    tolvi::TerminationSignals terminationSignals;
    tolvi::AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 1;
    return QApplication::exec();
}
