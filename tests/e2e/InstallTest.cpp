// cmake --install --strip, as the README installs, puts the program where desktops find it:
// the two programs and the modules beside them where the program looks for them, all without
// their debugging information, a desktop entry that passes desktop-file-validate and scalable
// icons in the hicolor theme.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(120000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

TEST(InstallTest, InstallsTheStrippedProgramItsModulesDesktopEntryAndIcons)
{
    QTemporaryDir prefix;
    int status = 0;
    const QString output =
        run(QStringLiteral("cmake"),
            {QStringLiteral("--install"), QStringLiteral(TOLVI_BUILD_DIR),
             QStringLiteral("--prefix"), prefix.path(), QStringLiteral("--strip")},
            &status);
    ASSERT_EQ(status, 0) << output.toStdString();
    const QDir root(prefix.path());
    for (const char *file : {"bin/tolvi", "bin/tolvi-defaults"})
        EXPECT_TRUE(QFileInfo(root.filePath(file)).isExecutable()) << file;

    // The program looks for the module in lib/tolvi beside its bin folder (or lib64/tolvi,
    // as the system's library folder is named).
    const QStringList modules =
        QDir(root.filePath(QStringLiteral(TOLVI_INSTALL_LIBDIR "/tolvi"))).entryList({"*.so"});
    EXPECT_EQ(modules, (QStringList{"libtolvi_desktop_gio.so", "libtolvi_https.so",
                                    "libtolvi_media_codecs.so", "libtolvi_media_playback.so"}));

    // The build keeps its debugging information (about 100 MB in the program); what is
    // installed carries none.
    QStringList binaries{root.filePath("bin/tolvi"), root.filePath("bin/tolvi-defaults")};
    for (const QString &module : modules)
        binaries << root.filePath(QStringLiteral(TOLVI_INSTALL_LIBDIR "/tolvi/") + module);
    for (const QString &binary : binaries) {
        const QString sections = run(QStringLiteral("readelf"),
                                     {QStringLiteral("-S"), QStringLiteral("-W"), binary}, &status);
        ASSERT_EQ(status, 0) << sections.toStdString();
        EXPECT_FALSE(sections.contains(QStringLiteral(".debug_"))) << binary.toStdString();
    }

    const QString entry = root.filePath("share/applications/tolvi.desktop");
    ASSERT_TRUE(QFileInfo::exists(entry));
    const QString validation = run(QStringLiteral("desktop-file-validate"), {entry}, &status);
    EXPECT_EQ(status, 0) << validation.toStdString();
    EXPECT_TRUE(validation.trimmed().isEmpty()) << validation.toStdString();

    // The application icon, the tray's symbolic icon that panels look up by name, and those
    // of the tray menu's entries.
    for (const char *file : {"share/icons/hicolor/scalable/apps/tolvi.svg",
                             "share/icons/hicolor/scalable/apps/tolvi-tray-symbolic.svg",
                             "share/icons/hicolor/scalable/actions/tolvi-doc-text-symbolic.svg",
                             "share/icons/hicolor/scalable/actions/tolvi-power-symbolic.svg"}) {
        QSvgRenderer renderer(root.filePath(file));
        EXPECT_TRUE(renderer.isValid()) << file;
    }
}

} // namespace
