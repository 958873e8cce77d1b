#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLibrary;

namespace tolvi {

// What the program's loadable modules (codecs, playback, HTTPS, GIO) share: where a module file
// is looked for, and loading the first candidate whose entry point hands out its interface.
namespace ModuleLibrary {

// Beside the executable, then where cmake --install puts modules (lib/tolvi beside bin),
// then where the build put it: that last one only for a program that runs from the build
// tree (tests, benchmarks, scripts/run), never for an installed copy.
QStringList standardCandidatePaths(const QString &fileName);

// The same for a program in `programFolder`: `buildPath` is a candidate only when that
// folder lies inside `buildTree`, the build folder the program was built in.
QStringList candidatePathsFor(const QString &fileName, const QString &programFolder,
                              const QString &buildPath, const QString &buildTree);

// Tries the candidates in order: the first that loads and whose `entryPoint` is accepted
// (`accept` calls it and keeps the interface it returns, false for none) stays loaded and
// is returned. When none fits, warns once with `unavailable` and every reason, and returns
// null.
std::unique_ptr<QLibrary> loadFirst(const QStringList &candidatePaths, const char *fileName,
                                    const char *entryPoint,
                                    const std::function<bool(void (*)())> &accept,
                                    const char *unavailable);

} // namespace ModuleLibrary

} // namespace tolvi
