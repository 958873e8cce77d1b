#include "platform/linux/modules/ModuleLibrary.h"
#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/desktopgio/DesktopGio.h"
#include "platform/linux/modules/https/HttpsClient.h"
#include "platform/linux/modules/mediacodecs/MediaCodecs.h"
#include "platform/linux/modules/mediaplayback/MediaPlayback.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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
    const Case cases[] = {
        {"the program in the build tree", "/work/build/src/app", "/work/build", true},
        {"a test deep in the build tree", "/work/build/tests/platform", "/work/build/", true},
        {"an installed copy", "/home/u/.local/bin", "/work/build", false},
        {"a sibling folder that shares the tree's prefix", "/work/build-old/src/app", "/work/build",
         false},
        {"no known build tree", "/work/build/src/app", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList paths = ModuleLibrary::candidatePathsFor(
            QStringLiteral("libtolvi_https.so"), c.programFolder, build, c.buildTree);
        EXPECT_EQ(paths.contains(build), c.buildFolderTried) << paths.join(u' ').toStdString();
        ASSERT_FALSE(paths.isEmpty());
        EXPECT_EQ(paths.first(), c.programFolder + QStringLiteral("/libtolvi_https.so"));
    }
}

namespace {

// Asks a module loaded from `paths` twice; true when both answers were none.
template <typename Module>
bool answersNone(const QStringList &paths, const ModuleDescription &description)
{
    Module module(paths, description);
    return module.get() == nullptr && module.get() == nullptr;
}

template <typename Module> bool standardLoads()
{
    return Module::standard().get() != nullptr;
}

QStringList warnings;

} // namespace

// Whatever a module's interface, a missing one (gone, or some other file in its place)
// answers "none" on every call and is warned about once, naming what the program goes
// without; the program's own copy of each module, found where the build put it, loads.
TEST(ModuleLibrary, AMissingModuleAnswersNoneAndIsWarnedAboutOnce)
{
    QTemporaryDir folder;
    const QString impostor = folder.filePath(QStringLiteral("impostor.so"));
    QFile file(impostor);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not a shared object") > 0);
    file.close();
    const QStringList missing{impostor, folder.filePath(QStringLiteral("gone.so"))};

    struct Case
    {
        const ModuleDescription &description;
        std::function<bool(const QStringList &, const ModuleDescription &)> answersNone;
        std::function<bool()> standardLoads;
        const char *warned;
    };
    const Case cases[] = {
        {MediaCodecs::module, answersNone<LoadableModule<MediaCodecs>>,
         standardLoads<LoadableModule<MediaCodecs>>,
         "video thumbnails and HEIC/HEIF images will not decode"},
        {MediaPlayback::module, answersNone<LoadableModule<MediaPlayback>>,
         standardLoads<LoadableModule<MediaPlayback>>, "previews will not play"},
        {HttpsClient::module, answersNone<LoadableModule<HttpsClient>>,
         standardLoads<LoadableModule<HttpsClient>>, "update checks and usage signals will fail"},
        {DesktopGio::module, answersNone<LoadableModule<DesktopGio>>,
         standardLoads<LoadableModule<DesktopGio>>, "desktop entries"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description.fileName);
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &message) {
                if (type == QtWarningMsg)
                    warnings << message;
            });
        EXPECT_TRUE(c.answersNone(missing, c.description));
        qInstallMessageHandler(previous);
        ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
        EXPECT_TRUE(warnings.first().contains(QLatin1String(c.warned)))
            << warnings.first().toStdString();
        EXPECT_TRUE(warnings.first().contains(impostor)) << "the reasons follow";
        EXPECT_TRUE(c.standardLoads()) << "the program's own module still loads";
    }
}
