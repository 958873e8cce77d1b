#pragma once

#include "DesignSystem/TolviConfirmationSheet.h"
#include "settings/SettingsServices.h"
#include "settings/SupportMail.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace tolvi {

class ExcludedAppsSection;
class SettingsGroupBox;
class SettingsStore;
class TolviToggleRow;
class WrappingLabel;

// The General pane: launch at login and toasts, the background translucency, the synthetic
// paste permission, the excluded applications, the history limits with clearing, and the
// support mail. Every control reads and writes its service directly; showing the pane
// writes nothing.
class GeneralSettingsView : public QScrollArea
{
    Q_OBJECT
public:
    GeneralSettingsView(SettingsStore &settingsStore, std::function<void()> onClearHistory,
                        const SettingsServices &services, ApplicationNameCache &names,
                        QWidget *parent = nullptr);

    // Opens the mail application with the support message; when that fails, says so in the
    // row (with the address to copy, whatever the toast setting) and raises the error toast.
    void composeSupportMail();
    // The diagnostics text of the support message.
    QString diagnosticsReport() const;
    // What "Clear…" does: asks for confirmation without blocking.
    void requestClearHistory();

    // The parts below are for tests.
    TolviToggleRow *launchAtLoginRow() const { return m_launchAtLogin; }
    QLabel *launchAtLoginError() const;
    TolviToggleRow *notificationsRow() const { return m_notifications; }
    QSlider *translucencySlider() const { return m_translucency; }
    QLabel *translucencyLabel() const { return m_translucencyLabel; }
    QLabel *accessibilityGrantedLabel() const { return m_granted; }
    QPushButton *openHelpButton() const { return m_openHelp; }
    QLabel *accessibilityCaption() const;
    ExcludedAppsSection *excludedApps() const { return m_excludedApps; }
    QComboBox *historyLimitPicker() const { return m_historyLimit; }
    QComboBox *retentionPicker() const { return m_retention; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *contactButton() const { return m_contact; }
    QLabel *mailFailureLabel() const;
    // The open confirmation, or null.
    TolviConfirmationSheet *clearConfirmation() const { return m_confirmation; }
    bool isShowingClearHistoryConfirmation() const { return m_confirmation != nullptr; }

private:
    QWidget *buildApplicationGroup();
    QWidget *buildAppearanceGroup();
    QWidget *buildPermissionsGroup();
    QWidget *buildHistoryGroup();
    QWidget *buildSupportGroup();
    void setLaunchAtLogin(bool enabled);
    void showAccessibility(bool granted);
    void showTranslucency(double value);
    void showHistoryLimits();
    SupportMail::Diagnostics collectDiagnostics() const;

    SettingsStore &m_settingsStore;
    std::function<void()> m_onClearHistory;
    SettingsServices m_services;
    ApplicationNameCache &m_names;

    TolviToggleRow *m_launchAtLogin = nullptr;
    WrappingLabel *m_launchAtLoginError = nullptr;
    TolviToggleRow *m_notifications = nullptr;
    QSlider *m_translucency = nullptr;
    QLabel *m_translucencyLabel = nullptr;
    class TolviSettingsRow *m_accessibilityRow = nullptr;
    QWidget *m_grantedBox = nullptr;
    QLabel *m_granted = nullptr;
    QPushButton *m_openHelp = nullptr;
    ExcludedAppsSection *m_excludedApps = nullptr;
    QComboBox *m_historyLimit = nullptr;
    QComboBox *m_retention = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_contact = nullptr;
    WrappingLabel *m_mailFailure = nullptr;
    QPointer<TolviConfirmationSheet> m_confirmation;
};

} // namespace tolvi
