/*
 * Builds the list of places a module library may live and loads the first one that works.
 * standardCandidatePaths() puts the executable's folder first, then the install folder relative to
 * it, then the build path. loadFirst() tries each path in order and keeps the first whose entry
 * point resolves and is accepted; otherwise it warns once with every reason joined.
 */
#include "platform/linux/ModuleLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QtDebug>

namespace tolvi::ModuleLibrary {

QStringList standardCandidatePaths(const QString &fileName, const QString &buildPath)
{
    QStringList paths;
    // Without an application object the program folder is unknown, so the list holds only the
    // build path, or nothing at all.
    if (QCoreApplication::instance()) {
        const QDir programFolder(QCoreApplication::applicationDirPath());
        paths << programFolder.filePath(fileName);
#ifdef TOLVI_MODULE_INSTALL_DIR
        paths << QDir::cleanPath(
            programFolder.filePath(QStringLiteral(TOLVI_MODULE_INSTALL_DIR "/") + fileName));
#endif
    }
    if (!buildPath.isEmpty())
        paths << buildPath;
    return paths;
}

std::unique_ptr<QLibrary> loadFirst(const QStringList &candidatePaths, const char *fileName,
                                    const char *entryPoint,
                                    const std::function<bool(void (*)())> &accept,
                                    const char *unavailable)
{
    QStringList failures;
    for (const QString &path : candidatePaths) {
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load()) {
            failures << library->errorString();
            continue;
        }
        const QFunctionPointer entry = library->resolve(entryPoint);
        if (!entry || !accept(entry)) {
            failures << QStringLiteral("%1: no %2").arg(path, QLatin1String(entryPoint));
            library->unload();
            continue;
        }
        return library;
    }
    // Without this line an empty list would produce a warning that gives no reason at all.
    if (candidatePaths.isEmpty())
        failures << QStringLiteral("no place to look for %1").arg(QLatin1String(fileName));
    qWarning().noquote() << unavailable << failures.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace tolvi::ModuleLibrary
