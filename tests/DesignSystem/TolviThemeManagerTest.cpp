/*
 * Checks the theme manager: which theme shows at first launch and under each appearance,
 * importing, updating and removing custom themes, persistence through a defaults store,
 * translucency, the colour cache, the accent fallback, subscriptions, and merging with another
 * process writing the same JSON file. ThemeManagerTest gives every test an in-memory store and a
 * fake appearance that starts light with a fixed system accent. Several tests build a second
 * manager on the same store to prove what was persisted. File tests call flush to write and reload
 * to read back, with two stores on one path acting as two processes.
 */
#include "DesignSystem/TolviThemeManager.h"
#include "DesignSystem/TolviCustomThemeImporter.h"
#include "DesignSystem/TolviPresetThemes.h"
#include "DesignSystem/TolviTheme.h"
#include "FakeAppearanceSource.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/linux/files/JsonFileDefaultsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

using namespace tolvi;
using tolvi::test::FakeAppearanceSource;

namespace {

// The default argument gives a theme with only a dark accent, which the manager shows only under
// the dark appearance; for example, themeJson("Mine") yields {"name": "Mine", "dark": {"accent":
// "#FF0000"}}.
QByteArray themeJson(const QString &name, const char *sets = R"("dark": {"accent": "#FF0000"})")
{
    return QStringLiteral(R"({"name": "%1", %2})").arg(name, QLatin1String(sets)).toUtf8();
}

class ThemeManagerTest : public ::testing::Test
{
protected:
    InMemoryDefaultsStore defaults;
    // Starts light, with the system accent that the effective-accent test reads back as #308CC6.
    FakeAppearanceSource appearance{false, QColor(0x30, 0x8C, 0xC6)};
};

} // namespace

TEST_F(ThemeManagerTest, FirstLaunchShowsTheDefaultThemeAndWritesNothing)
{
    TolviThemeManager manager(defaults, appearance);
    EXPECT_EQ(manager.current(), TolviPresetThemes::defaultTheme());
    EXPECT_TRUE(manager.customThemes().isEmpty());
    EXPECT_EQ(manager.vibrancyTranslucency(), 0.7);
    // The presets alone, with no custom themes.
    EXPECT_EQ(manager.installedThemes().size(), 20);
    // Building and reading the manager writes nothing to the store.
    EXPECT_EQ(defaults.writeCount(), 0);
}

TEST_F(ThemeManagerTest, ImportedNamesAreMadeUniqueAgainstEveryInstalledTheme)
{
    TolviThemeManager manager(defaults, appearance);
    // "dracula" collides with an installed preset, so it gets " 2", then " 3". Names are compared
    // regardless of case, so "MINE" after "Mine" becomes "MINE 2". Four imports take the installed
    // count from 20 to 24.
    EXPECT_EQ(manager.importCustomTheme(themeJson("dracula")).name, QStringLiteral("dracula 2"));
    EXPECT_EQ(manager.importCustomTheme(themeJson("dracula")).name, QStringLiteral("dracula 3"));
    EXPECT_EQ(manager.importCustomTheme(themeJson("Mine")).name, QStringLiteral("Mine"));
    EXPECT_EQ(manager.importCustomTheme(themeJson("MINE")).name, QStringLiteral("MINE 2"));
    // Importing does not select.
    EXPECT_EQ(manager.current().id, QStringLiteral("default"));

    // A second manager on the same store sees the same list, so every import was persisted.
    TolviThemeManager reopened(defaults, appearance);
    EXPECT_EQ(reopened.customThemes(), manager.customThemes());
    EXPECT_EQ(reopened.installedThemes().size(), 24);
}

TEST_F(ThemeManagerTest, DarkOnlySelectionWaitsForTheDarkAppearance)
{
    TolviThemeManager manager(defaults, appearance);
    // The id is stored at once, even though a dark-only theme is not shown under light.
    manager.select(TolviPresetThemes::nord());
    EXPECT_EQ(defaults.stringIfString(TolviThemeManager::selectedThemeIDKey),
              std::optional(QStringLiteral("nord")));
    EXPECT_EQ(manager.current().id, QStringLiteral("default"));

    QSignalSpy changed(&manager, &TolviThemeManager::changed);
    QSignalSpy currentChanged(&manager, &TolviThemeManager::currentChanged);
    // currentChanged is emitted during setDark, while changed arrives only after processEvents,
    // because it is queued.
    appearance.setDark(true);
    EXPECT_EQ(manager.current().id, QStringLiteral("nord"));
    EXPECT_EQ(currentChanged.count(), 1);
    const int beforeTurn = changed.count();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), beforeTurn + 1);

    // Back to light: the default theme again, the stored choice untouched. The queued
    // notification is sent even when the theme stays.
    appearance.setDark(false);
    EXPECT_EQ(manager.current().id, QStringLiteral("default"));
    manager.select(TolviPresetThemes::github());
    // clear() empties only what the spy has recorded; notifications still queued are delivered by
    // the processEvents below and counted then.
    changed.clear();
    appearance.setDark(true);
    EXPECT_EQ(manager.current().id, QStringLiteral("github"));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(defaults.stringIfString(TolviThemeManager::selectedThemeIDKey),
              std::optional(QStringLiteral("github")));
}

TEST_F(ThemeManagerTest, ASavedDarkOnlyThemeStartsAsDefaultInLight)
{
    // The stored id is a dark-only preset: light starts on the default theme and dark on the
    // stored one. An id that matches no installed theme also falls back to the default.
    defaults.setString(TolviThemeManager::selectedThemeIDKey, QStringLiteral("dracula"));
    EXPECT_EQ(TolviThemeManager(defaults, appearance).current().id, QStringLiteral("default"));
    appearance.setDark(true);
    EXPECT_EQ(TolviThemeManager(defaults, appearance).current().id, QStringLiteral("dracula"));
    defaults.setString(TolviThemeManager::selectedThemeIDKey, QStringLiteral("gone"));
    EXPECT_EQ(TolviThemeManager(defaults, appearance).current().id, QStringLiteral("default"));
}

TEST_F(ThemeManagerTest, RefusedImportOrUpdateChangesNothing)
{
    TolviThemeManager manager(defaults, appearance);
    const auto mine = manager.importCustomTheme(themeJson("Mine"));
    manager.select(mine);
    const auto storedBefore = defaults.object(TolviThemeManager::customThemesKey);
    const int writesBefore = defaults.writeCount();

    // The first JSON names a theme but gives no colour set, and the second is not JSON. Both
    // throw, and neither writes to the store nor changes the list or the stored object.
    EXPECT_THROW(manager.importCustomTheme("{\"name\": \"x\"}"), TolviCustomThemeImportError);
    EXPECT_THROW(manager.updateCustomTheme(mine, "not json"), TolviCustomThemeImportError);
    EXPECT_EQ(defaults.writeCount(), writesBefore);
    EXPECT_EQ(defaults.object(TolviThemeManager::customThemesKey), storedBefore);
    EXPECT_EQ(manager.customThemes(), QList{mine});
    EXPECT_EQ(manager.current(), TolviPresetThemes::defaultTheme()); // light, dark-only theme
}

TEST_F(ThemeManagerTest, UpdateKeepsIdAndOwnNameAndReappliesTheShownTheme)
{
    // Dark, so the dark-only custom theme is actually shown and the update must reapply it.
    appearance.setDark(true);
    TolviThemeManager manager(defaults, appearance);
    const auto mine = manager.importCustomTheme(themeJson("Mine"));
    manager.importCustomTheme(themeJson("Other"));
    manager.select(mine);

    const auto edited =
        manager.updateCustomTheme(mine, themeJson("Mine", R"("dark": {"accent": "#00FF00"})"));
    EXPECT_EQ(edited.id, mine.id);
    EXPECT_EQ(edited.name, QStringLiteral("Mine"));
    EXPECT_EQ(manager.current(), edited);
    EXPECT_EQ(manager.resolvedDark().accent, std::optional(QStringLiteral("#00FF00")));

    // The new name collides with "Other" regardless of case and becomes "other 2". The count stays
    // at 2, so the update replaced the theme rather than adding one.
    EXPECT_EQ(manager.updateCustomTheme(edited, themeJson("other")).name,
              QStringLiteral("other 2"));
    EXPECT_EQ(manager.customThemes().size(), 2);

    // An id no longer installed imports a new theme.
    TolviThemeDefinition stale = mine;
    stale.id = QStringLiteral("custom.GONE");
    const auto added = manager.updateCustomTheme(stale, themeJson("Fresh"));
    EXPECT_NE(added.id, stale.id);
    EXPECT_EQ(manager.customThemes().size(), 3);
}

TEST_F(ThemeManagerTest, EditAddingTheMissingSetShowsTheStoredChoiceAtOnce)
{
    TolviThemeManager manager(defaults, appearance);
    const auto mine = manager.importCustomTheme(themeJson("Mine"));
    manager.select(mine);
    // The rest of the test relies on the light appearance hiding the dark-only theme.
    ASSERT_EQ(manager.current().id, QStringLiteral("default"));

    // Adding a light set lets the stored choice show under light at once, without selecting it
    // again.
    manager.updateCustomTheme(mine, themeJson("Mine", R"("light": {"accent": "#0000FF"})"));
    EXPECT_EQ(manager.current().id, mine.id);
    EXPECT_EQ(manager.resolvedLight().accent, std::optional(QStringLiteral("#0000FF")));
}

TEST_F(ThemeManagerTest, RemovingTheSelectedThemeFallsBackToDefault)
{
    appearance.setDark(true);
    TolviThemeManager manager(defaults, appearance);
    const auto first = manager.importCustomTheme(themeJson("First"));
    const auto second = manager.importCustomTheme(themeJson("Second"));
    manager.select(first);

    // Removing a theme that is not selected leaves both the selection and its stored key alone.
    manager.removeCustomTheme(second);
    EXPECT_EQ(manager.current().id, first.id);
    EXPECT_TRUE(defaults.contains(TolviThemeManager::selectedThemeIDKey));

    manager.removeCustomTheme(first);
    // Removing the selected theme deletes the stored key rather than writing the default theme's
    // id.
    EXPECT_FALSE(defaults.contains(TolviThemeManager::selectedThemeIDKey));
    EXPECT_EQ(manager.current().id, QStringLiteral("default"));
    EXPECT_TRUE(manager.customThemes().isEmpty());
    EXPECT_EQ(TolviThemeManager(defaults, appearance).customThemes().size(), 0);

    // Removing a theme that is gone or selecting one that is not installed writes nothing.
    const int writes = defaults.writeCount();
    manager.removeCustomTheme(first); // no longer there
    manager.select(first);            // not installed
    EXPECT_EQ(defaults.writeCount(), writes);
}

TEST_F(ThemeManagerTest, TranslucencyPersistsAndUnusableValuesReadAsDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    {
        JsonFileDefaultsStore file(path);
        TolviThemeManager manager(file, appearance);
        manager.setVibrancyTranslucency(0.3);
    }
    JsonFileDefaultsStore file(path);
    EXPECT_EQ(TolviThemeManager(file, appearance).vibrancyTranslucency(), 0.3);

    // NaN, values outside 0 to 1, a string, a bool and null all read back as the default 0.7.
    const QJsonValue unusable[] = {QJsonValue(std::numeric_limits<double>::quiet_NaN()),
                                   QJsonValue(-0.1),
                                   QJsonValue(1.5),
                                   QJsonValue("0.3"),
                                   QJsonValue(true),
                                   QJsonValue(QJsonValue::Null)};
    for (const QJsonValue &value : unusable) {
        defaults.setObject(TolviThemeManager::vibrancyTranslucencyKey, value);
        TolviThemeManager manager(defaults, appearance);
        EXPECT_EQ(manager.vibrancyTranslucency(), 0.7)
            << value.toVariant().toString().toStdString();
        // With the default translucency of 0.7, the card opacity reads 0.3.
        EXPECT_NEAR(manager.vibrancyCardOpacity(), 0.3, 1e-12);
    }
}

TEST_F(ThemeManagerTest, UnreadableStoredListIsKeptBeforeItIsReplaced)
{
    // The list has an entry with neither useVibrancy nor any colour set. The manager then shows no
    // custom themes and writes nothing until something is imported.
    const QString stored =
        QStringLiteral(R"([{"id":"custom.A","name":"Kept","useVibrancy":true,"dark":{}},)"
                       R"({"id":"custom.B","name":"No vibrancy key"}])");
    defaults.setString(TolviThemeManager::customThemesKey, stored);
    const int writes = defaults.writeCount();

    TolviThemeManager manager(defaults, appearance);
    EXPECT_TRUE(manager.customThemes().isEmpty());
    EXPECT_EQ(defaults.writeCount(), writes);

    // The first import copies the unreadable text aside under its own key before replacing the
    // list. The second import leaves that copy as it was, and a reopened manager reads both new
    // themes.
    manager.importCustomTheme(themeJson("New"));
    EXPECT_EQ(defaults.stringIfString(TolviThemeManager::unreadableCustomThemesKey),
              std::optional(stored));
    manager.importCustomTheme(themeJson("Newer"));
    EXPECT_EQ(defaults.stringIfString(TolviThemeManager::unreadableCustomThemesKey),
              std::optional(stored));
    EXPECT_EQ(TolviThemeManager(defaults, appearance).customThemes().size(), 2);

    // Not even a string: kept as it was.
    InMemoryDefaultsStore other;
    // A value that is not a string at all is kept aside as the same JSON value.
    other.setObject(TolviThemeManager::customThemesKey, QJsonValue(42));
    TolviThemeManager fromNumber(other, appearance);
    fromNumber.importCustomTheme(themeJson("New"));
    EXPECT_EQ(other.object(TolviThemeManager::unreadableCustomThemesKey), QJsonValue(42));
}

TEST_F(ThemeManagerTest, ColourCacheEmptiesOnlyWhenAThemeIsApplied)
{
    TolviThemeManager manager(defaults, appearance);
    // Resolving a colour caches it under the token name plus "#dark".
    TolviTheme::TextColor::accent.resolve(manager, true);
    EXPECT_TRUE(manager.hasCachedColor(QStringLiteral("accent#dark")));

    appearance.setDark(true); // nothing to apply: the default theme stays
    EXPECT_TRUE(manager.hasCachedColor(QStringLiteral("accent#dark")));

    manager.select(manager.current()); // applying again empties it
    EXPECT_FALSE(manager.hasCachedColor(QStringLiteral("accent#dark")));
}

TEST_F(ThemeManagerTest, EffectiveAccentFollowsTheThemeElseTheSystem)
{
    TolviThemeManager manager(defaults, appearance);
    // The default theme yields the system accent from the fake appearance.
    EXPECT_EQ(manager.effectiveAccentHex(), QStringLiteral("#308CC6"));
    EXPECT_EQ(manager.effectiveAccentColor(), QColor(0x30, 0x8C, 0xC6));

    manager.select(TolviPresetThemes::solarized());
    EXPECT_EQ(manager.effectiveAccentHex(), QStringLiteral("#268BD2"));

    // Empty light and dark sets give no accent of their own, so the effective accent follows the
    // system accent as it changes.
    const auto bad = manager.importCustomTheme(themeJson("Bad", R"("light": {}, "dark": {})"));
    manager.select(bad);
    appearance.setAccentColor(QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(manager.effectiveAccentHex(), QStringLiteral("#112233"));
    // The shorthand "#123" equals #112233, the same colour the hex check above reports.
    EXPECT_EQ(manager.effectiveAccentRgba(), *Rgba::fromTolviColorCode(QStringLiteral("#123")));
}

TEST_F(ThemeManagerTest, SubscribersGetTheValueAtOnceThenEachChangeWhileTheirContextLives)
{
    TolviThemeManager manager(defaults, appearance);
    QStringList currentIDs;
    QList<double> translucencies;
    {
        QObject context;
        // Each subscription calls back at once with the current value ("default", 0.7), then on
        // every change until its context is destroyed, so ayu and 0.1 below never arrive.
        manager.subscribeCurrent(
            &context, [&](const TolviThemeDefinition &theme) { currentIDs << theme.id; });
        manager.subscribeVibrancyTranslucency(&context, [&](double t) { translucencies << t; });
        manager.select(TolviPresetThemes::github());
        manager.setVibrancyTranslucency(0.5);
    }
    manager.select(TolviPresetThemes::ayu());
    manager.setVibrancyTranslucency(0.1);
    EXPECT_EQ(currentIDs, QStringList({"default", "github"}));
    EXPECT_EQ(translucencies, QList<double>({0.7, 0.5}));
}

TEST_F(ThemeManagerTest, AnUnreadableListWrittenFromOutsideIsKeptAsideNeverDropped)
{
    // A list a hand or a script wrote with a theme that lacks its id.
    const QString withoutId =
        QStringLiteral(R"([{"name":"Hand written","useVibrancy":true,"dark":{}}])");
    struct Case
    {
        const char *name;
        // When the list reaches the file: before the window starts, while it runs (and has
        // read it again), or just before the import lands (before the window read it).
        enum class When { beforeStart, whileRunning, beforeTheWriteLands } when;
    };
    const Case cases[] = {
        {"before the window starts", Case::When::beforeStart},
        {"while the window runs", Case::When::whileRunning},
        {"just before the import lands", Case::When::beforeTheWriteLands},
    };
    // Whenever the outside list lands, the file must end with that list under the unreadable key
    // and a readable list ending in "Second".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        JsonFileDefaultsStore there(path); // as another process on the same file
        auto writeFromOutside = [&] {
            there.setString(TolviThemeManager::customThemesKey, withoutId);
            // A fatal assertion inside the lambda returns only from the lambda.
            ASSERT_TRUE(there.flush());
        };
        if (c.when == Case::When::beforeStart)
            writeFromOutside();
        JsonFileDefaultsStore here(path);
        TolviThemeManager window(here, appearance);
        window.importCustomTheme(themeJson("First"));
        ASSERT_TRUE(here.flush());
        if (c.when == Case::When::whileRunning) {
            writeFromOutside();
            // reload() reads the file again, and the manager on this store then shows the
            // unreadable list as no themes.
            here.reload();
            EXPECT_TRUE(window.customThemes().isEmpty()); // unreadable: shown as none
        }
        if (c.when == Case::When::beforeTheWriteLands)
            writeFromOutside();
        // This import is the write that must move the outside list aside rather than overwrite it.
        window.importCustomTheme(themeJson("Second"));
        ASSERT_TRUE(here.flush());

        JsonFileDefaultsStore fresh(path);
        EXPECT_EQ(fresh.stringIfString(TolviThemeManager::unreadableCustomThemesKey),
                  std::optional(withoutId));
        // decodeList yields an optional-like result that is empty when decoding fails, hence the
        // ASSERT_TRUE before last().
        const auto stored = TolviThemeDefinition::decodeList(
            fresh.stringIfString(TolviThemeManager::customThemesKey).value_or(QString()).toUtf8());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->last().name, QStringLiteral("Second"));
    }
}

TEST_F(ThemeManagerTest, ThemesWrittenFromOutsideAreMergedNeverErased)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    // Two stores and two managers on one path, one per simulated process.
    JsonFileDefaultsStore here(path);
    JsonFileDefaultsStore there(path); // as another process on the same file
    TolviThemeManager window(here, appearance);
    TolviThemeManager other(there, appearance);
    const TolviThemeDefinition mine = window.importCustomTheme(themeJson("Mine"));
    ASSERT_TRUE(here.flush());
    there.reload();
    ASSERT_EQ(other.customThemes().size(), 1);

    // The other process adds a theme; before this one has read the file again, the window
    // imports one more and removes its first.
    const TolviThemeDefinition theirs = other.importCustomTheme(themeJson("Theirs"));
    ASSERT_TRUE(there.flush());
    const TolviThemeDefinition next =
        window.importCustomTheme(themeJson("Next", R"("light": {"accent": "#00FF00"})"));
    window.removeCustomTheme(mine);
    ASSERT_TRUE(here.flush());

    auto names = [](const QList<TolviThemeDefinition> &themes) {
        QStringList result;
        for (const TolviThemeDefinition &theme : themes)
            result << theme.name;
        return result;
    };
    const auto inFile =
        TolviThemeDefinition::decodeList(JsonFileDefaultsStore(path)
                                             .stringIfString(TolviThemeManager::customThemesKey)
                                             .value_or(QString())
                                             .toUtf8());
    ASSERT_TRUE(inFile);
    EXPECT_EQ(names(*inFile), QStringList({"Theirs", "Next"}));
    EXPECT_EQ(names(window.customThemes()), QStringList({"Theirs", "Next"}));
    // The other side follows the file by itself.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return names(other.customThemes()) == QStringList({"Theirs", "Next"});
        },
        5000));

    // The selected theme, removed from outside, gives way to the default theme.
    window.select(next);
    ASSERT_EQ(window.current().id, next.id);
    ASSERT_TRUE(here.flush());
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.customThemes().size() == 2; }, 5000));
    // other removes the theme the window has selected, and the window must fall back to the
    // default theme once it sees the file change.
    other.removeCustomTheme(next);
    ASSERT_TRUE(there.flush());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.current().id == QStringLiteral("default"); }, 5000));
    EXPECT_EQ(names(window.customThemes()), QStringList({"Theirs"}));
    EXPECT_EQ(theirs.name, QStringLiteral("Theirs"));
}

TEST_F(ThemeManagerTest, ImportsAreBoundedSoThePreferencesStaySmall)
{
    TolviThemeManager manager(defaults, appearance);
    // Returns the kind of error thrown. If nothing is thrown it returns invalidJSON, which matches
    // none of the expected kinds below, so the expectation fails.
    auto refusal = [&](const QByteArray &json) {
        try {
            manager.importCustomTheme(json);
        } catch (const TolviCustomThemeImportError &error) {
            return error.kind();
        }
        return TolviCustomThemeImportError::Kind::invalidJSON; // not refused: fails below
    };
    // One character over the limit.
    const QString longName(TolviCustomThemeImporter::maximumNameLength + 1, u'n');
    EXPECT_EQ(refusal(themeJson(longName)), TolviCustomThemeImportError::Kind::nameTooLong);
    // Colours padded with line breaks, which the colour parser trims but which are stored.
    auto padded = [](const QString &name, qsizetype breaks) {
        // Each "\\n" here is a two-byte JSON escape for a line break inside the accent. The
        // megabyte of notes is not stored, so only the name and the padding count towards the
        // stored size.
        return R"({"name": ")" + name.toUtf8() + R"(", "light": {"accent": "#FF0000)" +
               QByteArray("\\n").repeated(breaks) + R"("}, "notes": ")" + QByteArray(1 << 20, 'x') +
               R"("})";
    };
    const qsizetype most = TolviCustomThemeImporter::maximumStoredBytes;
    // most / 2 breaks make about most bytes of escapes, which is over the limit once the rest of
    // the theme is added.
    EXPECT_EQ(refusal(padded(QStringLiteral("Padded"), most / 2)),
              TolviCustomThemeImportError::Kind::tooLarge);
    EXPECT_TRUE(manager.customThemes().isEmpty());
    EXPECT_EQ(TolviCustomThemeImportError::nameTooLong().errorDescription(),
              QStringLiteral("The theme's \"name\" is too long: use at most 100 characters."));

    // The largest themes the window takes: the longest name, colours padded with line breaks
    // (which the colour parser trims) up to the size limit, as many as it keeps.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    JsonFileDefaultsStore file(path);
    TolviThemeManager filled(file, appearance);
    const QString longest(TolviCustomThemeImporter::maximumNameLength, u'n');
    // A megabyte of notes counts for nothing: they are not stored.
    const QByteArray largest = padded(longest, (most - 400) / 2);
    // The list is filled to its maximum, then one more import is refused and the count stays at
    // the maximum.
    for (int i = 0; i < TolviCustomThemeImporter::maximumCustomThemes; ++i)
        filled.importCustomTheme(largest);
    EXPECT_THROW(filled.importCustomTheme(themeJson("One more")), TolviCustomThemeImportError);
    EXPECT_EQ(filled.customThemes().size(), TolviCustomThemeImporter::maximumCustomThemes);
    ASSERT_TRUE(file.flush());
    // Even so the file stays far below what is read.
    const qint64 size = QFileInfo(path).size();
    // Even the largest allowed list keeps the file below an eighth of the read limit.
    EXPECT_LT(size, JsonFileDefaultsStore::maximumFileSize / 8) << size;
    std::printf("[ figures ] %d largest themes: defaults.json of %.1f MiB (read limit %.0f MiB)\n",
                int(TolviCustomThemeImporter::maximumCustomThemes), size / 1048576.0,
                JsonFileDefaultsStore::maximumFileSize / 1048576.0);
    // An empty readProblem means a fresh store reads the full file without trouble.
    EXPECT_EQ(JsonFileDefaultsStore(path).readProblem(), QString());
}
