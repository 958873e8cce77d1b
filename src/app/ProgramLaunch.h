#pragma once

#include "platform/linux/DisplayPlatform.h"
#include "platform/linux/files/SingleInstanceLock.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace tolvi {

// What happens at launch before any service starts: the command line (--help, --version and
// the refusal of arguments it does not know), the display platform, keeping libdbus from
// starting a session bus of its own, and the one-instance lock. Each step either lets the
// launch go on or gives the exit status to end with.
class ProgramLaunch
{
public:
    ProgramLaunch(int argc, char **argv);

    // Before the application object exists. Answers --help and --version; refuses a launch
    // without an X display to use; chooses the platform.
    std::optional<int> beforeApplication();
    // Once the application object exists and before anything touches data: takes the one-
    // instance locks, on the data folder and on the display ("Tolvi is already running"
    // otherwise, having written nothing), and says once what a Wayland session means for
    // Tolvi.
    std::optional<int> afterApplication();

    static QString helpText();
    static QString versionText();
    // The exit status of a command line that is not understood.
    static constexpr int usageErrorStatus = 2;
    // Answers --help and --version on standard output, and refuses an argument it does not
    // know (Qt's own options aside) with the usage on standard error; the exit status, or
    // none when the launch goes on.
    static std::optional<int> answerArguments(const QStringList &arguments);

private:
    QStringList m_arguments;
    DisplayPlatform m_platform;
    std::unique_ptr<SingleInstanceLock> m_lock; // made once the data folder is known
};

} // namespace tolvi
