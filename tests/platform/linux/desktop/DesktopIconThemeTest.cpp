/*
 * Checks how DesktopIconTheme picks an icon theme name. It covers reading GNOME's icon-theme
 * setting from a given compiled-schema folder and keyfile, choosing between that setting and the
 * theme the platform reports, and recognising GNOME from a desktop string. The fixture writes a
 * schema into a temporary folder, compiles it with glib-compile-schemas, and writes the keyfile
 * that gnomeSetting reads. choose receives the GNOME reading as a callback, so the tests can see
 * whether it was asked at all.
 */
#include "platform/linux/desktop/DesktopIconTheme.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// A private schema folder and settings keyfile, as GNOME's settings would hold them.
class GnomeIconThemeSetting : public ::testing::Test
{
protected:
    // Writes and compiles the interface schema with the given key lines ("" for none).
    bool compileSchema(const QByteArray &keys)
    {
        QFile file(folder.filePath(QStringLiteral("org.gnome.desktop.interface.gschema.xml")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("<schemalist><schema id=\"org.gnome.desktop.interface\" "
                   "path=\"/org/gnome/desktop/interface/\">" +
                   keys + "</schema></schemalist>");
        file.close();
        // QProcess::execute returns a negative value when the tool cannot start or crashes. Any
        // result other than 0 then makes the caller's ASSERT fail.
        return QProcess::execute(QStringLiteral("glib-compile-schemas"), {folder.path()}) == 0;
    }

    QString writeSettings(const QByteArray &lines)
    {
        const QString path = folder.filePath(QStringLiteral("keyfile"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The keyfile group is the schema's path with its outer slashes dropped.
        file.write("[org/gnome/desktop/interface]\n" + lines);
        return path;
    }

    QTemporaryDir folder;
};

// Keyfile values are written as GVariant text, so string values are quoted. The default here is
// what an unset key falls back to.
const QByteArray stringKey =
    "<key name=\"icon-theme\" type=\"s\"><default>'Adwaita'</default></key>";

TEST_F(GnomeIconThemeSetting, TheUsersChoiceIsReadAndTheSchemasDefaultStandsInForNone)
{
    ASSERT_TRUE(compileSchema(stringKey));
    // An empty or blank choice gives nothing, not the schema's default. A hand-written value
    // without quotes is still taken as the name.
    const struct
    {
        const char *settings;
        std::optional<QString> expected;
    } cases[] = {
        {"icon-theme='Papirus-Dark'\n", QStringLiteral("Papirus-Dark")},
        {"", QStringLiteral("Adwaita")},
        {"icon-theme=''\n", std::nullopt},
        {"icon-theme='  '\n", std::nullopt},
        {"icon-theme=Papirus\n", QStringLiteral("Papirus")}, // written by hand, unquoted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(DesktopIconTheme::gnomeSetting(folder.path(), writeSettings(c.settings)),
                  c.expected);
    }
}

TEST_F(GnomeIconThemeSetting, AMissingSchemaOrKeyGivesNothingInsteadOfAnAbort)
{
    // No compiled schemas at all, then a schema without the key, then one of another type.
    EXPECT_EQ(DesktopIconTheme::gnomeSetting(folder.path(), writeSettings("icon-theme='X'\n")),
              std::nullopt);
    // A schema folder that does not exist, with an empty keyfile path, also gives nothing.
    EXPECT_EQ(DesktopIconTheme::gnomeSetting(QStringLiteral("/nonexistent/schemas"), {}),
              std::nullopt);
    ASSERT_TRUE(
        compileSchema("<key name=\"font-name\" type=\"s\"><default>'Sans'</default></key>"));
    EXPECT_EQ(DesktopIconTheme::gnomeSetting(folder.path(), writeSettings("icon-theme='X'\n")),
              std::nullopt);
    // A boolean icon-theme key has the wrong type, so not even its default is taken.
    ASSERT_TRUE(compileSchema("<key name=\"icon-theme\" type=\"b\"><default>true</default></key>"));
    EXPECT_EQ(DesktopIconTheme::gnomeSetting(folder.path(), writeSettings("")), std::nullopt);
}

TEST(DesktopIconTheme, GnomesSettingWinsOnGnomeAndFillsInWhereThePlatformNamesNoTheme)
{
    // Columns: the platform's theme, whether the desktop is GNOME, what the GNOME reading returns,
    // the expected choice, and whether the reading was asked. On GNOME a present setting wins.
    // Elsewhere the setting is asked only when the platform names no theme or only hicolor, and
    // hicolor is the last resort.
    const struct
    {
        const char *platform;
        bool gnomeDesktop;
        std::optional<QString> gnome;
        const char *expected;
        bool asksGnome;
    } cases[] = {
        {"Adwaita", true, QStringLiteral("Papirus"), "Papirus", true},
        {"Adwaita", true, std::nullopt, "Adwaita", true},
        {"breeze", false, QStringLiteral("Papirus"), "breeze", false},
        {"", false, QStringLiteral("Papirus"), "Papirus", true},
        {"hicolor", false, QStringLiteral("Papirus"), "Papirus", true},
        {"", false, std::nullopt, "hicolor", true},
        {"", true, std::nullopt, "hicolor", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.gnomeDesktop ? " on GNOME" : ""));
        bool asked = false;
        const QString chosen =
            DesktopIconTheme::choose(QString::fromLatin1(c.platform), c.gnomeDesktop, [&] {
                asked = true;
                return c.gnome;
            });
        EXPECT_EQ(chosen, QString::fromLatin1(c.expected));
        EXPECT_EQ(asked, c.asksGnome);
    }

    // GNOME must appear as a whole colon-separated item, in any letter case. GNOME-Flashback is a
    // different item and does not count.
    for (const char *desktop : {"GNOME", "ubuntu:GNOME", "GNOME-Classic:GNOME", "gnome"})
        EXPECT_TRUE(DesktopIconTheme::isGnomeDesktop(QString::fromLatin1(desktop))) << desktop;
    for (const char *desktop : {"", "KDE", "XFCE", "GNOME-Flashback", "X-Cinnamon"})
        EXPECT_FALSE(DesktopIconTheme::isGnomeDesktop(QString::fromLatin1(desktop))) << desktop;
}

} // namespace
} // namespace tolvi
