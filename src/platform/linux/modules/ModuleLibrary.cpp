/*
 * Works out where a module file may be found and loads the first candidate that fits.
 * standardCandidatePaths resolves the running executable and the build tree through the file
 * system and hands them to candidatePathsFor. loadFirst then walks that list in order and keeps
 * the first library whose entry point is accepted, collecting a reason for every candidate that
 * fails.
 */
#include "platform/linux/modules/ModuleLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QtDebug>

namespace tolvi::ModuleLibrary {

QStringList candidatePathsFor(const QString &fileName, const QString &programFolder,
                              const QString &buildPath, const QString &buildTree)
{
    QStringList paths;
    // With no program folder, because the executable could not be resolved, neither the copy
    // beside it nor the installed copy is offered.
    if (!programFolder.isEmpty()) {
        const QDir folder(programFolder);
        paths << folder.filePath(fileName);
#ifdef TOLVI_MODULE_INSTALL_DIR
        // cleanPath folds any ".." in the install folder into a plain path below or beside the
        // program folder.
        paths << QDir::cleanPath(
            folder.filePath(QStringLiteral(TOLVI_MODULE_INSTALL_DIR "/") + fileName));
#endif
    }
    const QString tree = QDir::cleanPath(buildTree);
    // The trailing slash stops a sibling folder from matching by prefix: with the tree /src/build,
    // a program in /src/build/tests qualifies, while one in /src/build-release does not.
    if (!buildPath.isEmpty() && !buildTree.isEmpty() &&
        QDir::cleanPath(programFolder).startsWith(tree + QLatin1Char('/')))
        paths << buildPath;
    return paths;
}

QStringList standardCandidatePaths(const QString &fileName)
{
    // Compared as the file system resolves them: a link to the build tree, or to an
    // installed copy, is where it points.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#ifdef TOLVI_BUILD_TREE
    const QString buildTree = QFileInfo(QStringLiteral(TOLVI_BUILD_TREE)).canonicalFilePath();
    const QString buildPath = QDir(QStringLiteral(TOLVI_MODULE_BUILD_DIR)).filePath(fileName);
#else
    const QString buildTree;
    const QString buildPath;
#endif
    // An unresolved executable leaves the folder empty, which gives no candidates at all, so
    // loadFirst warns that there is no place to look.
    return candidatePathsFor(fileName, program.isEmpty() ? QString() : QFileInfo(program).path(),
                             buildPath, buildTree);
}

std::unique_ptr<QLibrary> loadFirst(const QStringList &candidatePaths, const char *fileName,
                                    const char *entryPoint,
                                    const std::function<bool(void (*)())> &accept,
                                    const char *unavailable)
{
    QStringList failures;
    for (const QString &path : candidatePaths) {
        auto library = std::make_unique<QLibrary>(path);
        // A missing or unloadable file adds the loader's reason and the next candidate is tried.
        if (!library->load()) {
            failures << library->errorString();
            continue;
        }
        const QFunctionPointer entry = library->resolve(entryPoint);
        // accept both calls the entry and keeps the interface, so a null interface counts as no
        // entry point; the library is unloaded so that only the returned one stays loaded.
        if (!entry || !accept(entry)) {
            failures << QStringLiteral("%1: no %2").arg(path, QLatin1String(entryPoint));
            library->unload();
            continue;
        }
        return library;
    }
    // An empty list still gets a reason, so the single warning never ends with nothing after
    // `unavailable`.
    if (candidatePaths.isEmpty())
        failures << QStringLiteral("no place to look for %1").arg(QLatin1String(fileName));
    qWarning().noquote() << unavailable << failures.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace tolvi::ModuleLibrary
