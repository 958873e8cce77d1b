#include "database/DataFolder.h"

#include "database/DemoMode.h"
#include "platform/linux/files/FileTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvi {
namespace {

const QString dataFolderName = QStringLiteral("Tolvi");
const QString demoFolderName = QStringLiteral("tolvi-demo");

// Before the application object exists Qt has no arguments to give, and DemoMode::reset() runs
// first thing at launch, so the kernel's copy of the command line is read instead.
QStringList processArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    const QList<QByteArray> parts = cmdline.readAll().split('\0');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) // the last part follows the final NUL
        arguments.append(QFile::decodeName(parts[i]));
    return arguments;
}

// A runtime folder fit for private data: an existing directory owned by us alone, which
// is what the XDG rules promise and what a login session provides.
bool isPrivateFolder(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// Without a usable runtime folder, the demonstration folder goes into a private folder made
// in the shared temporary folder the way a temporary directory is made (mkdtemp: random
// name, mode 0700, never an existing path), so no other user can have planted anything at
// the path we later remove. One per temporary folder and process; removed at exit.
class PrivateFallbackFolders
{
public:
    ~PrivateFallbackFolders()
    {
        for (const auto &[tempDir, folder] : m_folders)
            FileTree::removeWithoutFollowingLinks(folder);
    }

    QString folderIn(const QString &tempDir)
    {
        std::lock_guard lock(m_mutex);
        auto found = m_folders.find(tempDir);
        if (found != m_folders.end())
            return found->second;
        QByteArray name = QFile::encodeName(tempDir + QStringLiteral("/tolvi-XXXXXX"));
        if (!mkdtemp(name.data()))
            return {};
        const QString folder = QFile::decodeName(name);
        m_folders.emplace(tempDir, folder);
        return folder;
    }

private:
    std::mutex m_mutex;
    std::map<QString, QString> m_folders;
};

PrivateFallbackFolders &fallbackFolders()
{
    static PrivateFallbackFolders folders;
    return folders;
}

} // namespace

DataFolderEnvironment DataFolderEnvironment::current()
{
    return DataFolderEnvironment{
        .arguments = processArguments(),
        .dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        .runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR"),
        .tempDir = QDir::tempPath(),
    };
}

namespace DataFolder {

QString path()
{
    const DataFolderEnvironment environment = DataFolderEnvironment::current();
    return path(DemoMode::isOn(environment.arguments), environment);
}

QString path(bool demo)
{
    return path(demo, DataFolderEnvironment::current());
}

QString path(bool demo, const DataFolderEnvironment &environment)
{
    if (!demo) {
        if (environment.dataHome.isEmpty())
            return {};
        return QDir::cleanPath(environment.dataHome + u'/' + dataFolderName);
    }
    QString base = QDir::cleanPath(environment.runtimeDir);
    if (!isPrivateFolder(base))
        base = fallbackFolders().folderIn(QDir::cleanPath(environment.tempDir));
    if (base.isEmpty())
        return {};
    return base + u'/' + demoFolderName;
}

} // namespace DataFolder
} // namespace tolvi
