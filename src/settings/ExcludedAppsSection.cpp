#include "settings/ExcludedAppsSection.h"

#include "DesignSystem/TolviAppIconView.h"
#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/ApplicationDirectory.h"
#include "settings/SettingsRows.h"
#include "system/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvi {

namespace {

constexpr qint64 maxEntryFileSize = 1024 * 1024;

} // namespace

bool precedesByCodePoints(const QString &a, const QString &b)
{
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

std::optional<QString> desktopIdForEntryFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !path.endsWith(QLatin1String(".desktop")) ||
        info.size() > maxEntryFileSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inEntry = false;
    bool isApplication = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            if (inEntry)
                break;
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.startsWith("Type")) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0 && line.left(equals).trimmed() == "Type")
                isApplication = line.mid(equals + 1).trimmed() == "Application";
        }
    }
    if (!isApplication)
        return std::nullopt;

    const QString canonical = info.canonicalFilePath();
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/'))) {
            QString relative = canonical.mid(root.size() + 1);
            relative.chop(int(qstrlen(".desktop")));
            return relative.replace(QLatin1Char('/'), QLatin1Char('-'));
        }
    }
    QString id = info.fileName();
    id.chop(int(qstrlen(".desktop")));
    if (id.isEmpty())
        return std::nullopt;
    return id;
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
    column->addWidget(m_box);

    m_names.revalidate();
    rebuildEntries();
    connect(&m_settingsStore, &SettingsStore::excludedAppBundleIDsChanged, this,
            &ExcludedAppsSection::scheduleRebuild);
}

QString ExcludedAppsSection::displayName(const QString &bundleID)
{
    return m_names.displayName(bundleID);
}

QStringList ExcludedAppsSection::defaultBundleIDs()
{
    const QSet<QString> defaults =
        SettingsStore::defaultExcludedAppBundleIDs(*m_services.applications);
    QStringList ids(defaults.cbegin(), defaults.cend());
    std::sort(ids.begin(), ids.end(), [this](const QString &a, const QString &b) {
        return precedesByCodePoints(displayName(a), displayName(b));
    });
    return ids;
}

QStringList ExcludedAppsSection::userExcludedBundleIDs()
{
    const QSet<QString> defaults =
        SettingsStore::defaultExcludedAppBundleIDs(*m_services.applications);
    QStringList ids;
    for (const QString &id : m_settingsStore.excludedAppBundleIDs())
        if (!defaults.contains(id))
            ids.append(id);
    std::sort(ids.begin(), ids.end(), [this](const QString &a, const QString &b) {
        return precedesByCodePoints(displayName(a), displayName(b));
    });
    return ids;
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
    // The system's applications folder, where installed programs keep their entries.
    QString start = QDir::homePath();
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        if (QFileInfo(*it).isDir()) {
            start = *it;
            break;
        }
    }
    m_chooser = new QFileDialog(window(), QStringLiteral("Choose Application"), start,
                                QStringLiteral("Applications (*.desktop)"));
    m_chooser->setAttribute(Qt::WA_DeleteOnClose);
    m_chooser->setFileMode(QFileDialog::ExistingFile);
    m_chooser->setOption(QFileDialog::DontUseNativeDialog);
    m_chooser->setWindowModality(Qt::NonModal);
    const QPointer<ExcludedAppsSection> self(this);
    connect(m_chooser, &QFileDialog::fileSelected, this, [self](const QString &path) {
        const std::optional<QString> id = desktopIdForEntryFile(path);
        if (!id)
            return; // not an application's entry: nothing to exclude
        QTimer::singleShot(0, self, [self, id = *id] {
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

TolviSwitch *ExcludedAppsSection::switchFor(const QString &bundleID) const
{
    return m_switches.value(bundleID);
}

void ExcludedAppsSection::rebuildEntries()
{
    for (QWidget *entry : std::as_const(m_entries))
        delete entry;
    m_entries.clear();
    m_switches.clear();
    m_listed.clear();
    const auto add = [this](const QString &id, bool isDefault) {
        QWidget *divider = m_box->makeDivider();
        auto *inset = new QWidget;
        auto *insetLine = new QHBoxLayout(inset);
        insetLine->setContentsMargins(12, 0, 12, 0);
        insetLine->addWidget(divider);
        m_box->rowLayout()->addWidget(inset);
        m_entries.append(inset);
        QWidget *entry = makeEntry(id, isDefault);
        m_box->rowLayout()->addWidget(entry);
        m_entries.append(entry);
        m_listed.append(id);
    };
    for (const QString &id : defaultBundleIDs())
        add(id, true);
    for (const QString &id : userExcludedBundleIDs())
        add(id, false);
}

QWidget *ExcludedAppsSection::makeEntry(const QString &bundleID, bool isDefault)
{
    TolviThemeManager &themes = *m_services.themes;
    auto *entry = new QWidget;
    auto *line = new QHBoxLayout(entry);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    tolviRowStyle(entry);
    TolviAppIconView *icon =
        m_services.icons && m_services.iconCache
            ? new TolviAppIconView(bundleID, 16, *m_services.icons, *m_services.iconCache)
            : new TolviAppIconView(bundleID, 16);
    line->addWidget(icon);
    line->addSpacing(4);
    auto *name = new QLabel(displayName(bundleID));
    name->setTextFormat(Qt::PlainText);
    name->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body));
    setThemedTextColor(name, TolviTheme::TextColor::primary, themes);
    line->addWidget(name);
    line->addStretch(1);
    auto *toggle = new TolviSwitch(themes);
    toggle->setAccessibleName(displayName(bundleID));
    toggle->setChecked(isDefault ? m_settingsStore.excludedAppBundleIDs().contains(bundleID)
                                 : true);
    connect(toggle, &QAbstractButton::toggled, this, [this, bundleID](bool on) {
        QSet<QString> excluded = m_settingsStore.excludedAppBundleIDs();
        if (on)
            excluded.insert(bundleID);
        else
            excluded.remove(bundleID);
        m_settingsStore.setExcludedAppBundleIDs(excluded);
    });
    line->addWidget(toggle);
    m_switches.insert(bundleID, toggle);
    return entry;
}

} // namespace tolvi
