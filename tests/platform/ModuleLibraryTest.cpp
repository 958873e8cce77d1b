/*
 * Checks ModuleLibrary::candidatePathsFor, which lists where a module library may be loaded from.
 * It takes the program's folder, the module's path in the build, and the build tree's root. In
 * every case the program's own folder comes first, and the build path appears only when the
 * program folder lies inside the given build tree.
 */
#include "platform/linux/ModuleLibrary.h"

#include <gtest/gtest.h>

using namespace tolvi;

// Modules are code the program runs: an installed copy loads them only from its own
// folders, never from the build folder it was made in.
TEST(ModuleLibrary, TheBuildFolderIsACandidateOnlyForARunFromTheBuildTree)
{
    const QString build = QStringLiteral("/work/build/src/platform/libtolvi_https.so");
    struct Case
    {
        const char *what;
        QString programFolder;
        QString buildTree;
        bool buildFolderTried;
    };
    // A trailing slash on the tree is accepted. /work/build-old shares the text prefix /work/build
    // but is not inside it, so the match must be by whole folders. An empty tree means the build
    // path is never tried.
    const Case cases[] = {
        {"the program in the build tree", "/work/build/src/app", "/work/build", true},
        {"a test deep in the build tree", "/work/build/tests/platform", "/work/build/", true},
        {"an installed copy", "/home/u/.local/bin", "/work/build", false},
        {"a sibling folder that shares the tree's prefix", "/work/build-old/src/app",
         "/work/build", false},
        {"no known build tree", "/work/build/src/app", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList paths = ModuleLibrary::candidatePathsFor(
            QStringLiteral("libtolvi_https.so"), c.programFolder, build, c.buildTree);
        EXPECT_EQ(paths.contains(build), c.buildFolderTried) << paths.join(u' ').toStdString();
        ASSERT_FALSE(paths.isEmpty());
        // In every case the first candidate is the program folder joined with the file name.
        EXPECT_EQ(paths.first(), c.programFolder + QStringLiteral("/libtolvi_https.so"));
    }
}
