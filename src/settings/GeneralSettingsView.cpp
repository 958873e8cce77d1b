/*
 * Builds the General settings pane as a scrolling column of grouped rows: Application, Appearance,
 * Permissions, the excluded-apps section, History and Support. Each build method creates its
 * group's widgets, shows the current state, then connects the user's edits to the store, theme
 * manager or service and the services' change signals back to a show method. Show methods set
 * values with signals blocked, so showing a value is not taken for an edit. Every group reads from
 * the shared m_services copy, whose theme manager, toasts and accessibility monitor are
 * dereferenced without a check.
 */
#include "settings/GeneralSettingsView.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviConfirmationSheet.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/LoginItemService.h"
#include "platform/UrlOpener.h"
#include "settings/ExcludedAppsSection.h"
#include "settings/SettingsOptions.h"
#include "settings/SettingsRows.h"
#include "settings/SupportMail.h"
#include "settings/ThemedColorRole.h"
#include "system/AccessibilityPermission.h"
#include "system/AccessibilityPermissionMonitor.h"
#include "system/LaunchAtLoginService.h"
#include "system/SettingsStore.h"
#include "toaster/ToastManager.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tolvi {

namespace {

// How long the error toast stays up when no mail app could open the prefilled message.
constexpr double mailFailureToastDuration = 2.5;
// The slider's integer range 0...1000 stands for translucency 0...1: a stored 0.35 puts the slider
// at 350, and moving it to 350 stores 0.35.
constexpr int sliderSteps = 1000;

// The Accessibility row's caption, swapped between these two by showAccessibility.
const QString grantedCaption = QStringLiteral("Tolvi can paste items automatically.");
const QString deniedCaption = QStringLiteral(
    "Required to paste items automatically \u2014 otherwise you'll need to paste manually.");

// Calls `onShow` each time the watched widget comes on screen.
class ShowWatcher : public QObject
{
public:
    // Parented to the watched widget, so the watcher and its callback are deleted with it.
    ShowWatcher(QWidget *watched, std::function<void()> onShow)
        : QObject(watched), m_onShow(std::move(onShow))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_onShow();
        // Returning false lets the show event go on to the widget; the watcher only observes.
        return false;
    }

private:
    std::function<void()> m_onShow;
};

// Items are added in the options' order with each option's value as item data, so an item's index
// is also its index into the options list, which the History handlers rely on.
QComboBox *makePicker(std::span<const SettingsOption> options, const QString &accessibleName)
{
    auto *picker = new QComboBox;
    picker->setFixedWidth(140);
    picker->setAccessibleName(accessibleName);
    for (const SettingsOption &option : options)
        picker->addItem(option.text(), QVariant::fromValue(option.value));
    return picker;
}

// Hidden until a failure is reported; selectable so the message can be copied, and drawn in a
// fixed red rather than a theme colour.
WrappingLabel *makeErrorLabel()
{
    auto *label = new WrappingLabel(TolviSettingsRow::captionMaxWidth);
    label->setFont(TolviTheme::systemFont(TolviTheme::FontSize::caption));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xD7, 0x3A, 0x3A));
    label->setPalette(palette);
    label->hide();
    return label;
}

} // namespace

// The groups appear in the order they are added below; the stretch at the end keeps them at the
// top when the pane is taller than its content.
GeneralSettingsView::GeneralSettingsView(SettingsStore &settingsStore,
                                         std::function<void()> onClearHistory,
                                         const SettingsServices &services,
                                         ApplicationNameCache &names, QWidget *parent)
    : QScrollArea(parent)
    , m_settingsStore(settingsStore)
    , m_onClearHistory(std::move(onClearHistory))
    , m_services(services)
    , m_names(names)
{
    setObjectName(QStringLiteral("GeneralSettingsView"));
    // Resizable content follows the viewport's width, and with the horizontal bar off, long rows
    // wrap instead of scrolling sideways.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(16);
    column->setContentsMargins(20, 20, 20, 20);
    TolviThemeManager &themes = *m_services.themes;

    const auto addGroup = [&](const QString &title, QWidget *box) {
        column->addWidget(makeSectionTitle(title, themes));
        column->addWidget(box);
    };
    addGroup(QStringLiteral("Application"), buildApplicationGroup());
    addGroup(QStringLiteral("Appearance"), buildAppearanceGroup());
    addGroup(QStringLiteral("Permissions"), buildPermissionsGroup());
    // The excluded-apps section brings its own title, so it is added directly rather than through
    // addGroup; it shares this view's store, services and name cache.
    m_excludedApps = new ExcludedAppsSection(settingsStore, m_services, names);
    column->addWidget(m_excludedApps);
    addGroup(QStringLiteral("History"), buildHistoryGroup());
    addGroup(QStringLiteral("Support"), buildSupportGroup());
    column->addStretch(1);
    setWidget(content);
}

QWidget *GeneralSettingsView::buildApplicationGroup()
{
    TolviThemeManager &themes = *m_services.themes;
    auto *box = new SettingsGroupBox(themes);

    // The switch shows what is registered with the desktop, read afresh for every pane.
    const std::shared_ptr<LoginItemService> loginItem = m_services.loginItem;
    // With no login item service the read function yields false, so the switch shows off rather
    // than failing.
    m_launchAtLogin = new TolviToggleRow(
        QStringLiteral("Launch at Login"),
        QStringLiteral("Automatically starts Tolvi when you log in."),
        [loginItem] { return loginItem && LaunchAtLoginService::isEnabled(*loginItem); },
        [this](bool on) { setLaunchAtLogin(on); }, false, themes);
    m_launchAtLoginError = makeErrorLabel();
    m_launchAtLogin->layout()->addWidget(m_launchAtLoginError);
    box->addRow(m_launchAtLogin);

    ToastManager *toasts = m_services.toasts;
    m_notifications = new TolviToggleRow(
        QStringLiteral("Notifications"),
        QStringLiteral("Show brief messages for actions like copying, pinning, and deleting."),
        [toasts] { return toasts->isEnabled(); }, [toasts](bool on) { toasts->setEnabled(on); },
        false, themes);
    // Queued, so the row rereads the state on a later turn of the event loop rather than inside
    // the emit; the row as context object ends the connection when the row is deleted.
    connect(
        toasts, &ToastManager::isEnabledChanged, m_notifications,
        [row = m_notifications] { row->refresh(); }, Qt::QueuedConnection);
    box->addRow(m_notifications);
    return box;
}

void GeneralSettingsView::setLaunchAtLogin(bool enabled)
{
    const std::shared_ptr<LoginItemService> loginItem = m_services.loginItem;
    QString failure;
    // A missing service is thrown and caught like a failed registration, so both end in the same
    // error label.
    try {
        if (!loginItem)
            throw LoginItemError("no login item service");
        LaunchAtLoginService::setEnabled(enabled, *loginItem);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The switch never claims more than the desktop holds: it shows the state read back.
    m_launchAtLogin->refresh();
    if (failure.isEmpty()) {
        m_launchAtLoginError->hide();
        return;
    }
    // The prefix follows the direction asked for: a failed attempt to turn it on with the message
    // "denied" reads "Tolvi couldn't be set to launch at login: denied".
    m_launchAtLoginError->setWrappedText(
        (enabled ? QStringLiteral("Tolvi couldn't be set to launch at login: ")
                 : QStringLiteral("Tolvi couldn't be removed from launch at login: ")) +
        failure);
    m_launchAtLoginError->show();
}

QWidget *GeneralSettingsView::buildAppearanceGroup()
{
    TolviThemeManager &themes = *m_services.themes;
    auto *box = new SettingsGroupBox(themes);
    auto *trailing = new QWidget;
    auto *line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_translucency = new QSlider(Qt::Horizontal);
    m_translucency->setRange(0, sliderSteps);
    m_translucency->setFixedWidth(120);
    m_translucency->setAccessibleName(QStringLiteral("Background Translucency"));
    m_translucencyLabel = new QLabel;
    m_translucencyLabel->setFixedWidth(36);
    m_translucencyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_translucencyLabel->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body));
    setThemedTextColor(m_translucencyLabel, TolviTheme::TextColor::secondary, themes);
    line->addWidget(m_translucency);
    line->addWidget(m_translucencyLabel);
    box->addRow(new TolviSettingsRow(
        QStringLiteral("Background Translucency"),
        QStringLiteral("How see-through the history panel, toasts, and the Settings sidebar are."),
        trailing, themes));

    // Shown before the slider's signal is connected, so the first value cannot write back to the
    // theme manager.
    showTranslucency(themes.vibrancyTranslucency());
    connect(m_translucency, &QSlider::valueChanged, this, [this](int value) {
        // Only the user moves the slider: showing a value blocks this signal.
        m_services.themes->setVibrancyTranslucency(double(value) / sliderSteps);
    });
    connect(&themes, &TolviThemeManager::vibrancyTranslucencyChanged, this,
            [this] { showTranslucency(m_services.themes->vibrancyTranslucency()); });
    return box;
}

// Clamps and rounds for the slider only: 0.3456 becomes lround(345.6) = 346, 1.4 becomes 1000, NaN
// becomes 0. The label is given the unclamped value.
void GeneralSettingsView::showTranslucency(double value)
{
    const double shown = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    {
        // The blocker lasts only for setValue, so the label update after it is unaffected.
        const QSignalBlocker blocker(m_translucency);
        m_translucency->setValue(int(std::lround(shown * sliderSteps)));
    }
    m_translucencyLabel->setText(translucencyPercentText(value));
}

QWidget *GeneralSettingsView::buildPermissionsGroup()
{
    TolviThemeManager &themes = *m_services.themes;
    auto *box = new SettingsGroupBox(themes);
    auto *trailing = new QWidget;
    auto *line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    // Shown when granted; the help button takes its place otherwise, as showAccessibility toggles
    // both.
    m_grantedBox = new QWidget;
    auto *grantedLine = new QHBoxLayout(m_grantedBox);
    grantedLine->setContentsMargins(0, 0, 0, 0);
    grantedLine->setSpacing(4);
    const QColor green(0x34, 0xA8, 0x53);
    auto *mark = new QLabel;
    mark->setPixmap(SymbolGlyphs::pixmap(QStringLiteral("checkmark.circle.fill"), 14, green,
                                         devicePixelRatioF()));
    m_granted = new QLabel(QStringLiteral("Granted"));
    m_granted->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body));
    QPalette palette = m_granted->palette();
    palette.setColor(QPalette::WindowText, green);
    m_granted->setPalette(palette);
    grantedLine->addWidget(mark);
    grantedLine->addWidget(m_granted);
    // There is no settings pane for the permission on this desktop: the button opens the
    // help page and says so, in the start-up alert's words.
    m_openHelp = new QPushButton(AccessibilityPermission::openHelpButton);
    connect(m_openHelp, &QPushButton::clicked, this, [this] {
        if (m_services.openAccessibilitySettings)
            m_services.openAccessibilitySettings();
    });
    line->addWidget(m_grantedBox);
    line->addWidget(m_openHelp);
    m_accessibilityRow =
        new TolviSettingsRow(QStringLiteral("Accessibility"), deniedCaption, trailing, themes);
    box->addRow(m_accessibilityRow);

    AccessibilityPermissionMonitor *monitor = m_services.accessibility;
    // The row starts from the monitor's current answer and follows its change signal from then on.
    showAccessibility(monitor->isGranted());
    connect(monitor, &AccessibilityPermissionMonitor::isGrantedChanged, this,
            [this](bool granted) { showAccessibility(granted); });
    // Each time the group comes on screen the row shows the state of this very moment.
    new ShowWatcher(box, [monitor] { monitor->recheckNow(); });
    return box;
}

QLabel *GeneralSettingsView::launchAtLoginError() const
{
    return m_launchAtLoginError;
}

QLabel *GeneralSettingsView::mailFailureLabel() const
{
    return m_mailFailure;
}

QLabel *GeneralSettingsView::accessibilityCaption() const
{
    return m_accessibilityRow->captionLabel();
}

// Keeps three widgets consistent from one flag: the granted mark or the help button, never both,
// and the matching caption.
void GeneralSettingsView::showAccessibility(bool granted)
{
    m_grantedBox->setVisible(granted);
    m_openHelp->setVisible(!granted);
    m_accessibilityRow->setCaption(granted ? grantedCaption : deniedCaption);
}

QWidget *GeneralSettingsView::buildHistoryGroup()
{
    TolviThemeManager &themes = *m_services.themes;
    auto *box = new SettingsGroupBox(themes);
    m_historyLimit = makePicker(historyLimitOptions, QStringLiteral("History Limit"));
    m_retention = makePicker(retentionOptions, QStringLiteral("Retention"));
    box->addRow(new TolviSettingsRow(
        QStringLiteral("History Limit"),
        QStringLiteral("The most items Tolvi keeps. Pinned items don't count."), m_historyLimit,
        themes));
    box->addRow(new TolviSettingsRow(
        QStringLiteral("Retention"),
        QStringLiteral("How long items stay before Tolvi removes them."), m_retention, themes));
    m_clear = new QPushButton(QStringLiteral("Clear\u2026"));
    // Clearing is destructive: its button is red like every destructive action.
    followDestructiveTitle(m_clear, themes);
    connect(m_clear, &QPushButton::clicked, this, &GeneralSettingsView::requestClearHistory);
    box->addRow(new TolviSettingsRow(
        QStringLiteral("Clear History"),
        QStringLiteral("Removes all clipboard history except pinned items."), m_clear, themes));

    // Shown before the handlers are connected, so the pickers open on the stored values.
    showHistoryLimits();
    // `activated` comes only from the user's choice, never from showing a value, so a stored
    // value that no option holds stays stored until the user picks one.
    connect(m_historyLimit, &QComboBox::activated, this, [this](int index) {
        // The index is valid in historyLimitOptions because makePicker added one item per option
        // in the same order.
        m_settingsStore.setMaxHistoryCount(historyLimitOptions[size_t(index)].value);
    });
    connect(m_retention, &QComboBox::activated, this, [this](int index) {
        m_settingsStore.setMaxHistoryAgeDays(retentionOptions[size_t(index)].value);
    });
    // The store announces a change before it holds it; show it once it does.
    connect(&m_settingsStore, &SettingsStore::maxHistoryCountChanged, this,
            &GeneralSettingsView::showHistoryLimits, Qt::QueuedConnection);
    connect(&m_settingsStore, &SettingsStore::maxHistoryAgeDaysChanged, this,
            &GeneralSettingsView::showHistoryLimits, Qt::QueuedConnection);
    return box;
}

// A stored value no option holds is shown as the nearest option; the selection changes only what
// is shown, not what is stored.
void GeneralSettingsView::showHistoryLimits()
{
    const QSignalBlocker limitBlocker(m_historyLimit);
    const QSignalBlocker retentionBlocker(m_retention);
    // Both blockers stay in force until the method returns, so neither setCurrentIndex emits the
    // pickers' change signals.
    m_historyLimit->setCurrentIndex(
        nearestOptionIndex(m_settingsStore.maxHistoryCount(), historyLimitOptions));
    m_retention->setCurrentIndex(
        nearestOptionIndex(m_settingsStore.maxHistoryAgeDays(), retentionOptions));
}

// At most one confirmation sheet at a time: a second click while one is open does nothing.
void GeneralSettingsView::requestClearHistory()
{
    if (m_confirmation)
        return;
    auto *sheet =
        new TolviConfirmationSheet(this,
                                   {QStringLiteral("Clear clipboard history?"),
                                    QStringLiteral("Pinned items are kept. This can't be undone."),
                                    QStringLiteral("Clear History")},
                                   *m_services.themes);
    m_confirmation = sheet;
    // m_confirmation is cleared on either answer so the button works again; only a confirmed
    // answer clears history, and only when a callback was given.
    connect(sheet, &TolviConfirmationSheet::finished, this, [this](bool confirmed) {
        m_confirmation = nullptr;
        if (confirmed && m_onClearHistory)
            m_onClearHistory();
    });
}

QWidget *GeneralSettingsView::buildSupportGroup()
{
    TolviThemeManager &themes = *m_services.themes;
    auto *box = new SettingsGroupBox(themes);
    m_contact = new QPushButton(QStringLiteral("Contact"));
    connect(m_contact, &QPushButton::clicked, this, &GeneralSettingsView::composeSupportMail);
    auto *row = new TolviSettingsRow(
        QStringLiteral("Send Feedback"),
        QStringLiteral("Open your mail app with a prefilled support message."), m_contact, themes);
    m_mailFailure = makeErrorLabel();
    row->layout()->addWidget(m_mailFailure);
    box->addRow(row);
    return box;
}

// The timestamp comes from the injected clock when there is one, otherwise the current UTC time;
// log lines are included only when a provider is set, at most recentLogLimit of them.
SupportMail::Diagnostics GeneralSettingsView::collectDiagnostics() const
{
    SupportMail::Diagnostics d;
    d.timestamp = m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
    d.version = m_services.version;
    d.build = m_services.build;
    d.operatingSystem = SupportMail::operatingSystemName();
    d.maxHistoryCount = m_settingsStore.maxHistoryCount();
    d.maxHistoryAgeDays = m_settingsStore.maxHistoryAgeDays();
    if (m_services.recentWarnings)
        d.recentLogLines = m_services.recentWarnings(SupportMail::recentLogLimit);
    return d;
}

QString GeneralSettingsView::diagnosticsReport() const
{
    return SupportMail::diagnosticsReport(collectDiagnostics());
}

// Counts as sent only when the URL is valid, an opener exists and it reports success; any other
// outcome falls through to the failure report below.
void GeneralSettingsView::composeSupportMail()
{
    const QString address = m_services.supportAddress;
    const QUrl url = SupportMail::composeUrl(address, collectDiagnostics());
    if (url.isValid() && m_services.mailOpener && m_services.mailOpener->open(url)) {
        m_mailFailure->hide();
        return;
    }
    // Built as "Email " + address + " directly", used unchanged in the toast and with a lead-in
    // and a full stop in the label.
    const QString message = QStringLiteral("Email ") + address + QStringLiteral(" directly");
    m_services.toasts->error(message, mailFailureToastDuration);
    // Toasts may be switched off; the row says it in every case, with the address to copy.
    m_mailFailure->setWrappedText(QStringLiteral("No mail app is set up. ") + message +
                                  QStringLiteral("."));
    // The label stays visible until a later attempt succeeds and hides it.
    m_mailFailure->show();
}

} // namespace tolvi
