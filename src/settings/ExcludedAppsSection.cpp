#include "settings/ExcludedAppsSection.h"

#include "DesignSystem/TolviAppIconView.h"
#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/ApplicationDirectory.h"
#include "platform/ApplicationIconSource.h"
#include "settings/ApplicationChooser.h"
#include "settings/ApplicationIcons.h"
#include "settings/ExcludedAppsList.h"
#include "settings/SettingsRows.h"
#include "system/SettingsStore.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tolvi {

namespace {

// A text as bytes that compare, byte by byte, in the code point order of its UTF-16 units:
// each unit big-endian, with the surrogates (code points beyond U+FFFF) moved above
// U+E000...U+FFFF, where their code points lie.
std::string codePointOrderKey(QStringView text)
{
    std::string key;
    key.resize(std::size_t(text.size()) * 2);
    std::size_t at = 0;
    for (const QChar unit : text) {
        char16_t rank = unit.unicode();
        if (rank >= 0xE000)
            rank = char16_t(rank - 0x800);
        else if (rank >= 0xD800)
            rank = char16_t(rank + 0x2000);
        key[at++] = char(rank >> 8);
        key[at++] = char(rank & 0xFF);
    }
    return key;
}

QString canonical(const QString &text)
{
    // Below U+0300, where the combining marks begin, a text is its own canonical form.
    for (const QChar unit : text)
        if (unit.unicode() >= 0x300)
            return text.normalized(QString::NormalizationForm_C);
    return text;
}

struct NamedID
{
    QString id;
    QString name;
};

// The ids with their names, looked up once each.
QList<NamedID> withNames(const QStringList &ids,
                         const std::function<QString(const QString &)> &name)
{
    QList<NamedID> named;
    named.reserve(ids.size());
    for (const QString &id : ids)
        named.append({id, name(id)});
    return named;
}

// In ascending order of the names, by the order of precedesByCodePoints: each name is put in
// its canonical form once, not at every comparison. Safe on any thread.
QList<NamedID> sortedByName(QList<NamedID> named)
{
    struct Keyed
    {
        std::string key;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(named.size()));
    for (qsizetype i = 0; i < named.size(); ++i)
        keyed.push_back({codePointOrderKey(canonical(named.at(i).name)), i});
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    QList<NamedID> sorted;
    sorted.reserve(named.size());
    for (const Keyed &entry : std::as_const(keyed))
        sorted.append(std::move(named[entry.index]));
    return sorted;
}

// The rows of the list: the defaults, on while excluded, then the user's own, always on.
QList<ExcludedAppsModel::Entry> entriesOf(QList<NamedID> defaults, QList<NamedID> own,
                                          const QSet<QString> &excluded)
{
    const QList<NamedID> sortedDefaults = sortedByName(std::move(defaults));
    const QList<NamedID> sortedOwn = sortedByName(std::move(own));
    QList<ExcludedAppsModel::Entry> entries;
    entries.reserve(sortedDefaults.size() + sortedOwn.size());
    for (const NamedID &entry : sortedDefaults)
        entries.append({entry.id, entry.name, true, excluded.contains(entry.id)});
    for (const NamedID &entry : sortedOwn)
        entries.append({entry.id, entry.name, false, true});
    return entries;
}

QStringList idsOf(const QList<NamedID> &named)
{
    QStringList ids;
    ids.reserve(named.size());
    for (const NamedID &entry : named)
        ids.append(entry.id);
    return ids;
}

} // namespace

bool precedesByCodePoints(const QString &a, const QString &b)
{
    return codePointOrderKey(canonical(a)) < codePointOrderKey(canonical(b));
}

ExcludedAppsSection::ExcludedAppsSection(SettingsStore &settingsStore,
                                         const SettingsServices &services,
                                         ApplicationNameCache &names, QWidget *parent)
    : QWidget(parent), m_settingsStore(settingsStore), m_services(services), m_names(names)
{
    TolviThemeManager &themes = *m_services.themes;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(makeSectionTitle(QStringLiteral("Privacy"), themes));

    m_box = new SettingsGroupBox(themes);
    m_addButton = new QPushButton;
    m_addButton->setText(QStringLiteral("Add\u2026"));
    m_menu = new QMenu(m_addButton);
    m_addButton->setMenu(m_menu);
    // The running applications are asked for only when the menu opens.
    connect(m_menu, &QMenu::aboutToShow, this, &ExcludedAppsSection::fillAddMenu);
    m_box->addRow(new TolviSettingsRow(
        QStringLiteral("Excluded Apps"),
        QStringLiteral("Clipboard changes from these apps are never recorded."), m_addButton,
        themes));
    // One view for every entry, drawing only the rows on screen: a widget pair per entry
    // made a list of thousands take seconds to open.
    m_model = new ExcludedAppsModel(
        iconSource(), iconCache(),
        [this](const QString &bundleID, bool on) { setExcluded(bundleID, on); }, this);
    m_menuIcons = new ApplicationIcons(iconSource(), iconCache(), this);
    m_list = new ExcludedAppsList(*m_model, themes, m_box);
    m_box->rowLayout()->addWidget(m_list);
    column->addWidget(m_box);

    m_names.revalidate();
    rebuildEntries();
    connect(&m_settingsStore, &SettingsStore::excludedAppBundleIDsChanged, this,
            &ExcludedAppsSection::scheduleRebuild);
}

ApplicationIconSource &ExcludedAppsSection::iconSource() const
{
    return m_services.icons ? *m_services.icons : ApplicationIconSource::system();
}

AppIconCache &ExcludedAppsSection::iconCache() const
{
    return m_services.iconCache ? *m_services.iconCache : AppIconCache::shared();
}

QString ExcludedAppsSection::displayName(const QString &bundleID)
{
    return m_names.displayName(bundleID);
}

QStringList ExcludedAppsSection::defaultBundleIDs()
{
    const QSet<QString> defaults =
        SettingsStore::defaultExcludedAppBundleIDs(*m_services.applications);
    return idsOf(sortedByName(withNames(QStringList(defaults.cbegin(), defaults.cend()),
                                        [this](const QString &id) { return displayName(id); })));
}

QStringList ExcludedAppsSection::userExcludedBundleIDs()
{
    const QSet<QString> defaults =
        SettingsStore::defaultExcludedAppBundleIDs(*m_services.applications);
    QStringList ids;
    for (const QString &id : m_settingsStore.excludedAppBundleIDs())
        if (!defaults.contains(id))
            ids.append(id);
    return idsOf(
        sortedByName(withNames(ids, [this](const QString &id) { return displayName(id); })));
}

QList<ExcludedAppsSection::Candidate> ExcludedAppsSection::runningAppCandidates()
{
    QList<Candidate> candidates;
    if (!m_services.runningApps)
        return candidates;
    const QSet<QString> excluded = m_settingsStore.excludedAppBundleIDs();
    for (const RunningApp &app : m_services.runningApps()) {
        if (app.bundleId.isEmpty() || excluded.contains(app.bundleId))
            continue;
        if (!m_services.ownDesktopId.isEmpty() && app.bundleId == m_services.ownDesktopId)
            continue;
        candidates.append(
            {app.bundleId, app.localizedName.isEmpty() ? app.bundleId : app.localizedName});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) {
                         return precedesByCodePoints(a.name, b.name);
                     });
    return candidates;
}

void ExcludedAppsSection::addExcludedApp(const QString &bundleID)
{
    QSet<QString> excluded = m_settingsStore.excludedAppBundleIDs();
    excluded.insert(bundleID);
    m_settingsStore.setExcludedAppBundleIDs(excluded);
}

void ExcludedAppsSection::fillAddMenu()
{
    m_menu->clear();
    const QList<Candidate> candidates = runningAppCandidates();
    if (!candidates.isEmpty()) {
        m_menu->addSection(QStringLiteral("Running"));
        for (const Candidate &candidate : candidates) {
            QAction *action = m_menu->addAction(candidate.name);
            action->setData(candidate.bundleID);
            // The icon as the list shows it; one still being looked up joins the open menu.
            action->setIcon(QIcon(QPixmap::fromImage(m_menuIcons->icon(candidate.bundleID))));
            if (action->icon().isNull()) {
                connect(m_menuIcons, &ApplicationIcons::iconFound, action,
                        [this, action](const QString &id) {
                            if (id == action->data().toString())
                                action->setIcon(QIcon(QPixmap::fromImage(m_menuIcons->icon(id))));
                        });
            }
            connect(action, &QAction::triggered, this,
                    [this, id = candidate.bundleID] { addExcludedApp(id); });
        }
        m_menu->addSeparator();
    }
    QAction *choose = m_menu->addAction(QStringLiteral("Choose Application\u2026"));
    connect(choose, &QAction::triggered, this, &ExcludedAppsSection::chooseApplication);
}

void ExcludedAppsSection::chooseApplication()
{
    if (m_chooser) {
        m_chooser->raise();
        m_chooser->activateWindow();
        return;
    }
    // A window of its own beside the settings, not a sheet over them.
    m_chooser = new ApplicationChooser(*m_services.applications, iconSource(), iconCache(),
                                       *m_services.themes, window());
    m_chooser->setAttribute(Qt::WA_DeleteOnClose);
    if (const QWidget *settings = window(); settings && settings->isVisible()) {
        QRect frame(QPoint(0, 0), ApplicationChooser::size);
        frame.moveCenter(settings->frameGeometry().center());
        m_chooser->move(frame.topLeft());
    }
    const QPointer<ExcludedAppsSection> self(this);
    connect(m_chooser, &ApplicationChooser::chosen, this, [self](const QString &id) {
        // Added once the chooser has closed, on a later turn of the event loop.
        QTimer::singleShot(0, self, [self, id] {
            if (self)
                self->addExcludedApp(id);
        });
    });
    m_chooser->show();
}

void ExcludedAppsSection::scheduleRebuild()
{
    // The store announces a set before it holds it, possibly from inside a switch of this
    // very list: rebuild once the store holds it and the switch has returned.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuildEntries();
    });
}

QStringList ExcludedAppsSection::listedBundleIDs() const
{
    QStringList ids;
    ids.reserve(m_model->entries().size());
    for (const ExcludedAppsModel::Entry &entry : m_model->entries())
        ids.append(entry.bundleID);
    return ids;
}

bool ExcludedAppsSection::isSwitchedOn(const QString &bundleID) const
{
    const int row = m_model->rowOf(bundleID);
    return row >= 0 && m_model->entries().at(row).isOn;
}

void ExcludedAppsSection::setExcluded(const QString &bundleID, bool excluded)
{
    QSet<QString> ids = m_settingsStore.excludedAppBundleIDs();
    if (excluded)
        ids.insert(bundleID);
    else
        ids.remove(bundleID);
    m_settingsStore.setExcludedAppBundleIDs(ids);
}

void ExcludedAppsSection::rebuildEntries()
{
    const QSet<QString> excluded = m_settingsStore.excludedAppBundleIDs();
    const QSet<QString> defaults =
        SettingsStore::defaultExcludedAppBundleIDs(*m_services.applications);
    QStringList own;
    own.reserve(excluded.size());
    for (const QString &id : excluded)
        if (!defaults.contains(id))
            own.append(id);
    // Names come from the desktop entries, read here; the rest is work on plain values.
    const auto name = [this](const QString &id) { return displayName(id); };
    QList<NamedID> defaultNames = withNames(QStringList(defaults.cbegin(), defaults.cend()), name);
    QList<NamedID> ownNames = withNames(own, name);
    const quint64 generation = ++m_generation;
    if (ownNames.size() < sortOffThreadFrom) {
        m_model->setEntries(entriesOf(std::move(defaultNames), std::move(ownNames), excluded));
        return;
    }
    // Sorting tens of thousands of names takes longer than a frame: it runs on the thread
    // pool, and the list takes the result unless a later change has overtaken it.
    const QPointer<ExcludedAppsSection> self(this);
    QThreadPool::globalInstance()->start(
        [self, generation, excluded, defaultNames, ownNames]() mutable {
            QList<ExcludedAppsModel::Entry> entries =
                entriesOf(std::move(defaultNames), std::move(ownNames), excluded);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, entries = std::move(entries)]() mutable {
                    if (self && self->m_generation == generation)
                        self->m_model->setEntries(std::move(entries));
                },
                Qt::QueuedConnection);
        });
}

} // namespace tolvi
