#include "SettingsFixture.h"

#include "settings/ExcludedAppsSection.h"
#include "settings/SettingsRows.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTest>

namespace tolvi {
namespace {

const QString keyring = QStringLiteral("org.gnome.seahorse.Application");

class ExcludedAppsSectionTest : public test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        names = std::make_unique<ApplicationNameCache>(applications);
    }
    std::unique_ptr<ExcludedAppsSection> makeSection()
    {
        auto section = std::make_unique<ExcludedAppsSection>(*store, services(), *names);
        section->show();
        return section;
    }
    QStringList storedIds() const
    {
        return settingsDefaults.stringArray(SettingsStore::excludedAppBundleIDsKey)
            .value_or(QStringList());
    }
    void settle() { QCoreApplication::processEvents(); }

    std::unique_ptr<ApplicationNameCache> names;
};

TEST_F(ExcludedAppsSectionTest, DefaultEntryStaysListedWhenSwitchedOff)
{
    auto section = makeSection();
    EXPECT_EQ(section->listedBundleIDs(), QStringList{keyring});
    // Not installed here: listed under a readable name all the same.
    EXPECT_EQ(section->displayName(keyring), QStringLiteral("Passwords and Keys"));
    section->switchFor(keyring)->click();
    settle();
    EXPECT_FALSE(store->excludedAppBundleIDs().contains(keyring));
    EXPECT_EQ(section->listedBundleIDs(), QStringList{keyring});
    EXPECT_FALSE(section->switchFor(keyring)->isChecked());
    section->switchFor(keyring)->click();
    settle();
    EXPECT_TRUE(store->excludedAppBundleIDs().contains(keyring));
    EXPECT_TRUE(storedIds().contains(keyring));
}

TEST_F(ExcludedAppsSectionTest, UserEntriesAreSortedByNameAndLeaveWhenSwitchedOff)
{
    applications.installed.insert(QStringLiteral("org.example.zeta"));
    applications.names.insert(QStringLiteral("org.example.zeta"), QStringLiteral("Zeta"));
    applications.installed.insert(QStringLiteral("org.example.alpha"));
    applications.names.insert(QStringLiteral("org.example.alpha"), QStringLiteral("alpha"));
    // An application that is not installed any more is listed under its id.
    store->setExcludedAppBundleIDs({keyring, QStringLiteral("org.example.alpha"),
                                    QStringLiteral("org.example.zeta"),
                                    QStringLiteral("gone.app")});
    auto section = makeSection();
    EXPECT_EQ(section->listedBundleIDs(),
              (QStringList{keyring, QStringLiteral("org.example.zeta"),
                           QStringLiteral("org.example.alpha"), QStringLiteral("gone.app")}));
    EXPECT_EQ(section->displayName(QStringLiteral("gone.app")), QStringLiteral("gone.app"));

    section->switchFor(QStringLiteral("org.example.zeta"))->click();
    settle();
    EXPECT_FALSE(section->listedBundleIDs().contains(QStringLiteral("org.example.zeta")));
    EXPECT_FALSE(storedIds().contains(QStringLiteral("org.example.zeta")));
    EXPECT_TRUE(storedIds().contains(QStringLiteral("gone.app")));
}

TEST_F(ExcludedAppsSectionTest, RunningCandidatesLeaveOutExcludedAndOwnApplications)
{
    store->setExcludedAppBundleIDs({QStringLiteral("org.gnome.TextEditor")});
    running = {
        {1, 10, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")},
        {2, 11, QStringLiteral("tolvi"), QStringLiteral("Tolvi")},
        {3, 12, QStringLiteral("firefox"), QStringLiteral("firefox")},
        {4, 13, QStringLiteral("Zed"), QString()},
        {5, 14, keyring, QStringLiteral("Passwords and Keys")},
        {6, 15, QString(), QStringLiteral("No id")},
    };
    auto section = makeSection();
    const QList<ExcludedAppsSection::Candidate> candidates = section->runningAppCandidates();
    QStringList ids;
    QStringList shown;
    for (const auto &candidate : candidates) {
        ids << candidate.bundleID;
        shown << candidate.name;
    }
    // The keyring default is switched off here, so it is offered; names sort case-sensitively.
    EXPECT_EQ(ids, (QStringList{keyring, QStringLiteral("Zed"), QStringLiteral("firefox")}));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Passwords and Keys"), QStringLiteral("Zed"),
                                  QStringLiteral("firefox")}));

    section->fillAddMenu();
    const QList<QAction *> actions = section->addMenu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.first()->text(), QStringLiteral("Running"));
    EXPECT_EQ(actions.last()->text(), QStringLiteral("Choose Application\u2026"));
    for (QAction *action : actions)
        if (action->data().toString() == QStringLiteral("firefox"))
            action->trigger();
    settle();
    EXPECT_TRUE(storedIds().contains(QStringLiteral("firefox")));
    EXPECT_TRUE(section->listedBundleIDs().contains(QStringLiteral("firefox")));

    running.clear();
    section->fillAddMenu();
    ASSERT_EQ(section->addMenu()->actions().size(), 1);
}

TEST_F(ExcludedAppsSectionTest, ChoosingADesktopEntryAddsItsIdOnce)
{
    test::PrivateHome home;
    const QString folder = home.dataHome() + QStringLiteral("/applications/vendor");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto write = [](const QString &path, const QByteArray &contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    write(folder + QStringLiteral("/editor.desktop"),
          "[Desktop Entry]\nName=Editor\nType=Application\nExec=editor\n");
    write(home.path() + QStringLiteral("/loose.desktop"),
          "# comment\n[Desktop Entry]\nType = Application\n[Desktop Action x]\nType=Link\n");
    write(home.path() + QStringLiteral("/link.desktop"), "[Desktop Entry]\nType=Link\nURL=x\n");
    write(home.path() + QStringLiteral("/garbage.desktop"), QByteArray("\x00\xff[[[\n=\n", 8));
    write(home.path() + QStringLiteral("/actions.desktop"),
          "[Desktop Action new]\nType=Application\n");

    const struct
    {
        QString path;
        std::optional<QString> id;
    } cases[] = {
        {folder + QStringLiteral("/editor.desktop"), QStringLiteral("vendor-editor")},
        {home.path() + QStringLiteral("/loose.desktop"), QStringLiteral("loose")},
        {home.path() + QStringLiteral("/link.desktop"), std::nullopt},
        {home.path() + QStringLiteral("/garbage.desktop"), std::nullopt},
        {home.path() + QStringLiteral("/actions.desktop"), std::nullopt},
        {home.path() + QStringLiteral("/missing.desktop"), std::nullopt},
        {home.path(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(desktopIdForEntryFile(c.path), c.id) << c.path.toStdString();

    // The chooser: picking the keyring's entry switches its default back on, without a
    // second entry among the user's own.
    store->setExcludedAppBundleIDs({});
    write(home.dataHome() + QStringLiteral("/applications/org.gnome.seahorse.Application.desktop"),
          "[Desktop Entry]\nType=Application\nName=Passwords and Keys\n");
    auto section = makeSection();
    section->chooseApplication();
    ASSERT_TRUE(section->chooser());
    emit section->chooser()->fileSelected(
        home.dataHome() + QStringLiteral("/applications/org.gnome.seahorse.Application.desktop"));
    settle();
    settle();
    EXPECT_EQ(store->excludedAppBundleIDs(), QSet<QString>{keyring});
    EXPECT_EQ(section->listedBundleIDs(), QStringList{keyring});
    EXPECT_TRUE(section->switchFor(keyring)->isChecked());
    section->chooser()->close();
}

TEST_F(ExcludedAppsSectionTest, NamesAreLookedUpOncePerApplication)
{
    QSet<QString> many{keyring};
    for (int i = 0; i < 50; ++i) {
        const QString id = QStringLiteral("org.example.app%1").arg(i);
        applications.installed.insert(id);
        applications.names.insert(id, QStringLiteral("App %1").arg(49 - i));
        many.insert(id);
    }
    store->setExcludedAppBundleIDs(many);
    applications.entryLookups = 0;
    auto section = makeSection();
    EXPECT_EQ(section->listedBundleIDs().size(), 51);
    EXPECT_LE(applications.entryLookups, 51);
}

} // namespace
} // namespace tolvi
