/*
 * Saves the five variables, points each at a folder below a fresh temporary directory, and on
 * destruction restores each saved value or unsets each variable that was unset.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace tolvi::test {

namespace {
// The order must match the folders array in the constructor, index by index.
const char *const variables[5] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                  "XDG_CACHE_HOME"};
}

PrivateHome::PrivateHome()
{
    for (int i = 0; i < 5; ++i) {
        m_had[i] = qEnvironmentVariableIsSet(variables[i]);
        m_saved[i] = qgetenv(variables[i]);
    }
    const QString folders[5] = {path(), configHome(), dataHome(), runtimeDir(),
                                path() + QStringLiteral("/cache")};
    for (int i = 0; i < 5; ++i) {
        QDir().mkpath(folders[i]);
        qputenv(variables[i], QFile::encodeName(folders[i]));
    }
    // Limited to its owner, as the XDG base directory rules expect of the runtime folder.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

PrivateHome::~PrivateHome()
{
    for (int i = 0; i < 5; ++i) {
        if (m_had[i])
            qputenv(variables[i], m_saved[i]);
        else
            qunsetenv(variables[i]);
    }
}

} // namespace tolvi::test
