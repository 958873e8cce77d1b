#include "app/AppDelegate.h"
#include "database/AllocatorTuning.h"
#include "platform/linux/TerminationSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    tolvi::AllocatorTuning::keepLargeBlocksOnHeap();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvi"));
    QApplication::setOrganizationName(QStringLiteral("Tolvi"));
    QApplication::setApplicationVersion(QStringLiteral(TOLVI_VERSION));
    // The program lives in the tray; closing one of its windows must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    tolvi::TerminationSignals terminationSignals;
    tolvi::AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 1;
    return QApplication::exec();
}
