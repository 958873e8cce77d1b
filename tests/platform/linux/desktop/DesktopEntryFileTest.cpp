/*
 * Checks how desktop entry files are parsed and looked up: escaped values, the translation picked
 * by the user's language, which entries count as installed, and matching a window's class to an
 * entry. A fixture writes .desktop files into the applications folder of the writable generic data
 * location. DesktopEntryFile::find reads one entry by id. DesktopEntryDirectory answers
 * isInstalled, entry and lookupByWmClass across all written entries.
 */
#include "platform/linux/desktop/DesktopEntryFile.h"
#include "platform/linux/desktop/DesktopEntryDirectory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Entries written into the test's private data folder before the first lookup, so the
// desktop-file index reads them all at once.
class DesktopEntries : public ::testing::Test
{
protected:
    void write(const QString &fileName, const QByteArray &text)
    {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/applications");
        // mkpath creates any missing parents and succeeds when the folder already exists, so
        // repeated writes need no check.
        QDir().mkpath(folder);
        QFile file(folder + u'/' + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Every entry gets the group header, Type and Exec, so entries differ only in the key lines
    // passed in. A final newline is added after them.
    void entry(const QString &id, const QByteArray &keys)
    {
        write(id + QStringLiteral(".desktop"),
              "[Desktop Entry]\nType=Application\nExec=true\n" + keys + "\n");
    }
};

TEST_F(DesktopEntries, ValuesAreReadWithTheirEscapesAndTheUsersLocale)
{
    // In a desktop file, \s and \t are the escapes for a space and a tab, so this Name reads back
    // as "Caf e<tab>Bar". The sr and sr@latin translations check that the variant with the
    // matching modifier is chosen.
    entry(QStringLiteral("org.example.Escapes"),
          "Name=Caf\\se\\tBar\nName[sr]=Cyrillic\nName[sr@latin]=Latin\n"
          "StartupWMClass=Escapes\nIcon=org.example.Escapes\nCategories=Utility;TerminalEmulator;");
    entry(QStringLiteral("org.example.Plain"), "Name=Plain\nName[de]=Schlicht");
    // Saved so LANGUAGE can be set back at the end, and later tests do not pick the translations
    // chosen here.
    const QByteArray language = qgetenv("LANGUAGE");

    // sr@latin matches Name[sr@latin] exactly, so that value is taken over Name[sr].
    qputenv("LANGUAGE", "sr@latin");
    const auto escapes = DesktopEntryFile::find(QStringLiteral("org.example.Escapes"));
    ASSERT_TRUE(escapes);
    EXPECT_EQ(escapes->name, QStringLiteral("Caf e\tBar"));
    EXPECT_EQ(escapes->localizedName, QStringLiteral("Latin"));
    EXPECT_EQ(escapes->startupWmClass, QStringLiteral("Escapes"));
    EXPECT_EQ(escapes->icon, QStringLiteral("org.example.Escapes"));
    // The trailing semicolon ends the Categories list; it does not add an empty item.
    EXPECT_EQ(escapes->categories,
              QStringList({QStringLiteral("Utility"), QStringLiteral("TerminalEmulator")}));
    // Only the TerminalEmulator category in Categories marks this entry, so that category is what
    // sets isTerminalEmulator.
    EXPECT_TRUE(
        DesktopEntryDirectory().entry(QStringLiteral("org.example.Escapes"))->isTerminalEmulator);
    // Without a translation for the language, Name stands.
    EXPECT_EQ(DesktopEntryFile::find(QStringLiteral("org.example.Plain"))->localizedName,
              QStringLiteral("Plain"));

    // With de, the entry that has Name[de] gives that translation.
    qputenv("LANGUAGE", "de");
    EXPECT_EQ(DesktopEntryFile::find(QStringLiteral("org.example.Plain"))->localizedName,
              QStringLiteral("Schlicht"));
    qputenv("LANGUAGE", language);
}

TEST_F(DesktopEntries, HiddenEntriesAndMissingTryExecProgramsAreNotInstalled)
{
    entry(QStringLiteral("org.keepassxc.KeePassXC"), "Name=KeePassXC\nHidden=true");
    entry(QStringLiteral("org.example.Missing"),
          "Name=Missing\nTryExec=/nonexistent/tolvi-test-program");
    // sh is found by name on the search path, so this entry's TryExec is met, while the absolute
    // path that does not exist is not.
    entry(QStringLiteral("org.example.Present"), "Name=Present\nTryExec=sh");
    // NoDisplay only hides an entry from menus: it still counts as installed, unlike Hidden.
    entry(QStringLiteral("org.example.Helper"), "Name=Helper\nNoDisplay=true");
    // Bytes that do not form a key file, and a file without a [Desktop Entry] group, both count as
    // not installed.
    write(QStringLiteral("org.example.Broken.desktop"), "\x01\x02 not a key file [[[\n=\n");
    write(QStringLiteral("org.example.NoGroup.desktop"), "Name=No Group\nExec=true\n");

    const DesktopEntryDirectory directory;
    struct Case
    {
        const char *id;
        bool installed;
    };
    // An id with ../ is refused even though the path would reach a real entry, and the empty id is
    // refused too.
    for (const Case c : {Case{"org.keepassxc.KeePassXC", false}, Case{"org.example.Missing", false},
                         Case{"org.example.Present", true}, Case{"org.example.Helper", true},
                         Case{"org.example.Broken", false}, Case{"org.example.NoGroup", false},
                         Case{"../applications/org.example.Present", false}, Case{"", false}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(directory.isInstalled(QString::fromLatin1(c.id)), c.installed);
        // For every case, entry gives a value exactly when isInstalled says yes.
        EXPECT_EQ(directory.entry(QString::fromLatin1(c.id)).has_value(), c.installed);
    }
    EXPECT_TRUE(DesktopEntryFile::find(QStringLiteral("org.example.Helper"))->noDisplay);
}

TEST_F(DesktopEntries, AWindowIsNamedByTheEntryMeantForMenus)
{
    // Two entries share the window class "editor". The one with NoDisplay is passed over for the
    // entry shown in menus.
    entry(QStringLiteral("org.example.EditorHelper"),
          "Name=Helper\nNoDisplay=true\nStartupWMClass=editor");
    entry(QStringLiteral("org.example.Editor"), "Name=Editor\nStartupWMClass=editor");
    entry(QStringLiteral("org.example.Gone"), "Name=Gone\nHidden=true\nStartupWMClass=gone");
    // This entry has no StartupWMClass, yet the class "viewer" still finds it through its id.
    entry(QStringLiteral("viewer"), "Name=Viewer");

    const DesktopEntryDirectory directory;
    EXPECT_EQ(
        directory.lookupByWmClass(QStringLiteral("editor"), QStringLiteral("Editor"))->desktopId,
        QStringLiteral("org.example.Editor"));
    EXPECT_EQ(directory.lookupByWmClass(QStringLiteral("viewer"), QStringLiteral("Viewer"))
                  ->localizedName,
              QStringLiteral("Viewer"));
    // A Hidden entry is not matched even by its own StartupWMClass, so the lookup gives nothing.
    EXPECT_FALSE(directory.lookupByWmClass(QStringLiteral("gone"), QStringLiteral("Gone")));
}

} // namespace
} // namespace tolvi
