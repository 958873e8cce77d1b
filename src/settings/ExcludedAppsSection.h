#pragma once

#include "settings/ApplicationChooser.h"
#include "settings/SettingsServices.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

class QMenu;
class QPushButton;

namespace tolvi {

class ApplicationIcons;
class ExcludedAppsList;
class ExcludedAppsModel;
class SettingsGroupBox;
class SettingsStore;

// Names compared as the settings list them: canonical composition first, then code point by
// code point, so upper case sorts before lower case and no locale is involved.
bool precedesByCodePoints(const QString &a, const QString &b);

// The "Privacy" section of the General pane: the applications whose copies are never
// recorded. The default exclusions are always listed, each with a switch; the user's own
// exclusions are listed with a switch that removes them. "Add…" offers the running
// applications, with their icons, and a chooser of the installed applications.
class ExcludedAppsSection : public QWidget
{
    Q_OBJECT
public:
    struct Candidate
    {
        QString bundleID;
        QString name;
    };

    // From this many of the user's own entries on, the list is sorted off the GUI thread
    // and shown once sorted.
    static constexpr qsizetype sortOffThreadFrom = 2000;

    ExcludedAppsSection(SettingsStore &settingsStore, const SettingsServices &services,
                        ApplicationNameCache &names, QWidget *parent = nullptr);

    QString displayName(const QString &bundleID);
    // The default ids, sorted by display name.
    QStringList defaultBundleIDs();
    // The stored ids that are not defaults, sorted by display name.
    QStringList userExcludedBundleIDs();
    // The running applications that could be excluded, sorted by name.
    QList<Candidate> runningAppCandidates();
    // Inserts the id and stores the whole set, also when it was there already.
    void addExcludedApp(const QString &bundleID);
    // Shows the application chooser without blocking; a chosen application is added.
    void chooseApplication();

    // For tests: the listed ids in order, their switches, the menu and the chooser.
    QStringList listedBundleIDs() const;
    // Whether the id is listed with its switch on.
    bool isSwitchedOn(const QString &bundleID) const;
    ExcludedAppsList *list() const { return m_list; }
    ExcludedAppsModel *model() const { return m_model; }
    QPushButton *addButton() const { return m_addButton; }
    QMenu *addMenu() const { return m_menu; }
    ApplicationChooser *chooser() const { return m_chooser; }
    // Builds the menu's items as opening it does.
    void fillAddMenu();

private:
    ApplicationIconSource &iconSource() const;
    AppIconCache &iconCache() const;
    void rebuildEntries();
    void scheduleRebuild();
    void setExcluded(const QString &bundleID, bool excluded);

    SettingsStore &m_settingsStore;
    SettingsServices m_services;
    ApplicationNameCache &m_names;
    SettingsGroupBox *m_box = nullptr;
    QPushButton *m_addButton = nullptr;
    QMenu *m_menu = nullptr;
    QPointer<ApplicationChooser> m_chooser;
    ApplicationIcons *m_menuIcons = nullptr; // of the running applications the menu offers
    ExcludedAppsModel *m_model = nullptr;
    ExcludedAppsList *m_list = nullptr;
    bool m_rebuildPending = false;
    quint64 m_generation = 0; // of the newest rebuild, so an older sort's result is dropped
};

} // namespace tolvi
