#pragma once

#include "FeatureMenuBar/ShellWindow.h"
#include "FeatureMenuBar/updates/UpdateService.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tolvi {

// The window of a user-initiated update check: what the check found, and for a newer version
// its notes and the ways to get it (download and show the verified file, or the release page).
class UpdateWindow : public ShellWindow
{
    Q_OBJECT
public:
    enum class State {
        checking,
        upToDate,
        notAvailable,
        failed,
        updateAvailable,
        downloading,
        downloaded
    };

    // The heading when this build has no update source (nothing more is said).
    static inline const QString notAvailableHeading =
        QStringLiteral("Updates are not available for this build");
    // The button that downloads the new version, checks it against the signed feed and shows
    // the file; offered only when the feed names a file. Nothing is run or restarted.
    static inline const QString installButtonTitle = QStringLiteral("Install Update…");
    static constexpr int windowWidth = 480;

    UpdateWindow(UpdateService &service, QString currentVersion, QWidget *parent = nullptr);

    // Starts a check and shows its progress.
    void startCheck();
    // Shows an offer whose file was already downloaded and verified.
    void showDownloaded(const UpdateOffer &offer, const QString &filePath);

    State state() const { return m_state; }
    QString heading() const;
    QString message() const;
    // The texts of the buttons shown now, left to right.
    QStringList buttonTitles() const;
    // Presses the button with that text (as the user would).
    void press(const QString &title);
    QCheckBox *automaticDownloads() const { return m_automatic; }

signals:
    void automaticDownloadsToggled(bool enabled);

private:
    void setState(State state, const QString &heading, const QString &message);
    void showResult(const UpdateService::CheckResult &result);
    void startDownload();
    void applyTheme();
    void fitToContent();
    void setButtons(const QList<std::pair<QString, std::function<void()>>> &buttons);

    UpdateService &m_service;
    QString m_currentVersion;
    State m_state = State::checking;
    std::optional<UpdateOffer> m_offer;
    QString m_filePath;
    QLabel *m_heading;
    QLabel *m_message;
    QPlainTextEdit *m_notes;
    QProgressBar *m_progress;
    QCheckBox *m_automatic;
    QWidget *m_buttonRow;
    QList<QPushButton *> m_buttons;
};

} // namespace tolvi
