#include "app/ProgramLaunch.h"

#include "chordkit/HotkeyRegistry.h"
#include "database/DataFolder.h"
#include "database/DemoMode.h"
#include "platform/DefaultsStore.h"
#include "platform/linux/SessionBus.h"
#include "platform/linux/files/FileTree.h"
#include "platform/linux/files/JsonFileDefaultsStore.h"
#include "platform/x11/UsKeyboardLayout.h"
#include "system/MasterKeyModifiers.h"
#include "system/ShortcutNames.h"
#include "system/ShortcutRefusalLog.h"
#include "system/TolviLog.h"

#include <QFile>
#include <QTimer>

#include <cstdio>

namespace tolvi {

namespace {
const QString service = QStringLiteral("ProgramLaunch");

void printTo(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Qt's own command-line options, which the application object takes out of the arguments:
// they are left to it. Each is also accepted with two dashes, and those with a value also
// as "-option=value".
struct QtOption
{
    const char *name;
    bool takesValue;
};
constexpr QtOption qtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"testability", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

// The Qt option `argument` names, if any.
const QtOption *qtOption(QString argument)
{
    if (argument.startsWith(QLatin1String("--")))
        argument.remove(0, 1);
    if (!argument.startsWith(u'-'))
        return nullptr;
    const QString name = argument.mid(1).section(u'=', 0, 0);
    for (const QtOption &option : qtOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    return arguments;
}
} // namespace

ProgramLaunch::ProgramLaunch(int argc, char **argv)
    : m_arguments(argumentList(argc, argv))
    , m_platform(DisplayPlatform::Environment::current(argc, argv))
{
}

QString ProgramLaunch::helpText()
{
    // The default shortcuts, named as every surface names them. The help is printed without
    // a display; the default keys (a letter and the digits) are where the US layout has them.
    const UsKeyboardLayout layout;
    const quint64 quickPaste = MasterKeyModifiers::defaultSet().eventModifierFlags();
    const auto slotText = [&](size_t index) {
        return ShortcutText::displayText(
            Shortcut::fromEventFlags(ShortcutNames::digitKeyCodes[index], quickPaste), layout);
    };
    return QStringLiteral(
               "Usage: tolvi [--demo-data]\n"
               "\n"
               "Keeps a history of what you copy and pastes it back. Tolvi lives in the system "
               "tray;\n"
               "%1 opens the history and %2 to %3 paste the latest items.\n"
               "\n"
               "Options:\n"
               "  --demo-data   run on a fresh sample history in the runtime folder, leaving your\n"
               "                own history and preferences untouched\n"
               "  -h, --help    show this help and exit\n"
               "  --version     show the version and exit\n"
               "\n"
               "The history lives in $XDG_DATA_HOME/Tolvi (~/.local/share/Tolvi), the preferences "
               "in\n"
               "$XDG_CONFIG_HOME/Tolvi/defaults.json, which the tolvi-defaults tool reads and "
               "edits.\n")
        .arg(ShortcutText::displayText(*ShortcutNames::togglePanel.defaultShortcut, layout),
             slotText(0), slotText(8));
}

QString ProgramLaunch::versionText()
{
    return QStringLiteral("Tolvi %1\n").arg(QStringLiteral(TOLVI_VERSION));
}

std::optional<int> ProgramLaunch::answerArguments(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            printTo(stdout, helpText());
            return 0;
        }
        if (argument == QLatin1String("--version")) {
            printTo(stdout, versionText());
            return 0;
        }
        if (argument == QLatin1String("--demo-data"))
            continue;
        // Qt's own options (-platform, -display, …) pass through to the application object.
        if (const QtOption *option = qtOption(argument)) {
            if (option->takesValue && !argument.contains(u'='))
                ++i;
            continue;
        }
        // Anything else is a mistake: starting on the real history in its stead could do
        // what the user meant to avoid (a misspelt --demo-data).
        const QString what = argument.startsWith(u'-') ? QStringLiteral("unknown option")
                                                       : QStringLiteral("unexpected argument");
        printTo(stderr, QStringLiteral("tolvi: %1 '%2'\n\n").arg(what, argument) + helpText());
        return usageErrorStatus;
    }
    return std::nullopt;
}

std::optional<int> ProgramLaunch::beforeApplication()
{
    if (const std::optional<int> status = answerArguments(m_arguments))
        return status;
    // A demonstration keeps its preferences beside its sample history: what it changes
    // (shortcuts, exclusions, whether the welcome was seen) never reaches the user's own.
    if (DemoMode::isOn(m_arguments))
        DefaultsStore::placeStandardAt(DemoMode::preferencesPath());
    if (!m_platform.error().isEmpty()) {
        printTo(stderr, m_platform.error() + u'\n');
        return 1;
    }
    if (const QString unreachable = m_platform.unreachableDisplay(); !unreachable.isEmpty()) {
        printTo(stderr, unreachable + u'\n');
        return 1;
    }
    m_platform.apply();
    SessionBus::keepFromAutolaunching();
    return std::nullopt;
}

std::optional<int> ProgramLaunch::afterApplication()
{
    m_platform.restoreEnvironment();
    // Qt's accessibility bridge asks for the session bus as the event loop starts; once it
    // has, programs we start may see the environment as it was.
    QTimer::singleShot(0, [] { SessionBus::restoreEnvironment(); });

    // The history's lock lives in its data folder, which the lock makes (private) on the
    // first start and only once the start goes on: a refused start leaves no trace. The
    // demonstration folder is removed at every launch, so its lock lies beside it.
    const bool demo = DemoMode::isOn();
    const QString dataFolder = DataFolder::path(demo);
    m_lock =
        SingleInstanceLock::forThisSession(SingleInstanceLock::historyLockPath(dataFolder, demo));
    switch (m_lock->tryLock()) {
    case SingleInstanceLock::Outcome::acquired:
        // Every demonstration launch starts from fresh sample data and from a copy of the
        // user's preferences, made only under the lock (a second launch must not pull them
        // from under the running one) and before anything reads the preferences.
        if (demo) {
            DemoMode::reset();
            if (!dataFolder.isEmpty())
                FileTree::makePrivateDirectory(dataFolder);
            DemoMode::seedPreferences(JsonFileDefaultsStore::standardPath(),
                                      JsonFileDefaultsStore::maximumFileSize);
        }
        break;
    case SingleInstanceLock::Outcome::alreadyRunning:
        TolviLog::info([] { return QStringLiteral("Tolvi is already running"); }, service,
                       LogCategories::appLifecycle);
        printTo(stderr, QStringLiteral("Tolvi is already running\n"));
        return 0;
    case SingleInstanceLock::Outcome::failed: {
        const QString message =
            QStringLiteral("Tolvi cannot make sure it runs only once: %1").arg(m_lock->reason());
        TolviLog::error([&] { return message; }, service, LogCategories::appLifecycle);
        printTo(stderr, message + u'\n');
        return 1;
    }
    }

    // Shortcuts the desktop refuses are named in its terms on standard error and in the log.
    ShortcutRefusalLog::install(HotkeyRegistry::shared());

    if (m_platform.isWaylandSession()) {
        TolviLog::warning([] { return DisplayPlatform::waylandNotice(); }, service,
                          LogCategories::appLifecycle);
        printTo(stderr, DisplayPlatform::waylandNotice() + u'\n');
    }
    return std::nullopt;
}

} // namespace tolvi
