/*
 * Drives one update window through its states. startCheck asks the UpdateService, showResult turns
 * the CheckResult into a heading, a message and buttons, and for an offer startDownload runs the
 * download and ends in showDownloaded. Each step calls setState to choose the visible widgets and
 * setButtons to replace the button row. Both end in fitToContent, which sizes the height to what
 * is shown. m_offer carries the offer between steps, and the Cancel buttons call
 * UpdateService::cancel so the pending callback never runs.
 */
#include "FeatureMenuBar/updates/UpdateWindow.h"

#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tolvi {

// The width is fixed at windowWidth; the initial height of 300 is replaced by fitToContent
// whenever the state or the buttons change.
UpdateWindow::UpdateWindow(UpdateService &service, QString currentVersion, QWidget *parent)
    : ShellWindow(QStringLiteral("Software Update"), QSize(windowWidth, 300), true, parent)
    , m_service(service)
    , m_currentVersion(std::move(currentVersion))
{
    // Two columns: the application icon on the left, and the texts, notes, progress and buttons on
    // the right.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    auto *icon = new QLabel(this);
    icon->setPixmap(applicationIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    m_heading = new QLabel(this);
    m_heading->setFont(TolviTheme::systemFont(15, QFont::DemiBold));
    m_heading->setWordWrap(true);
    m_message = new QLabel(this);
    m_message->setFont(TolviTheme::systemFont(13));
    m_message->setWordWrap(true);
    // The message can be selected with the mouse, so an error text can be copied.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notes = new QPlainTextEdit(this);
    m_notes->setReadOnly(true);
    m_notes->setFont(TolviTheme::systemFont(12));
    // A few lines of notes show at once; longer notes scroll.
    m_notes->setFixedHeight(120);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_automatic = new QCheckBox(QStringLiteral("Download updates automatically"), this);
    // The window keeps no setting of its own; each toggle is only passed on through the signal.
    connect(m_automatic, &QCheckBox::toggled, this, &UpdateWindow::automaticDownloadsToggled);
    m_buttonRow = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The leading stretch pushes the buttons to the right edge of the row.
    buttons->addStretch();

    column->addWidget(m_heading);
    column->addWidget(m_message);
    // The notes take any extra height in the column.
    column->addWidget(m_notes, 1);
    column->addWidget(m_progress);
    column->addSpacing(4);
    column->addWidget(m_automatic);
    column->addWidget(m_buttonRow);
    layout->addLayout(column, 1);

    connect(&TolviThemeManager::shared(), &TolviThemeManager::changed, this,
            &UpdateWindow::applyTheme);
    // Applied once now, so the first show already matches the current theme; the connection above
    // handles later changes.
    applyTheme();
}

void UpdateWindow::applyTheme()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, TolviTheme::Background::window.color());
    palette.setColor(QPalette::WindowText, TolviTheme::TextColor::primary.color());
    setPalette(palette);
    // Without auto-fill the window colour set in the palette would not be painted behind the
    // widgets.
    setAutoFillBackground(true);
    // The message uses the secondary text colour, set on its own palette so the heading keeps the
    // primary one.
    QPalette secondary = m_message->palette();
    secondary.setColor(QPalette::WindowText, TolviTheme::TextColor::secondary.color());
    m_message->setPalette(secondary);
}

QString UpdateWindow::heading() const
{
    return m_heading->text();
}
QString UpdateWindow::message() const
{
    return m_message->text();
}

QStringList UpdateWindow::buttonTitles() const
{
    QStringList titles;
    for (const QPushButton *button : m_buttons)
        titles << button->text();
    return titles;
}

void UpdateWindow::press(const QString &title)
{
    // Only the first button with that text is clicked, and an unknown text does nothing. click()
    // emits clicked just as a user press does.
    for (QPushButton *button : m_buttons) {
        if (button->text() == title) {
            button->click();
            return;
        }
    }
}

void UpdateWindow::setButtons(const QList<std::pair<QString, std::function<void()>>> &buttons)
{
    // The pressed button may be the one asking for new buttons: hidden now, deleted later.
    for (QPushButton *button : std::as_const(m_buttons)) {
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    // The row's layout is the QHBoxLayout made in the constructor, so the cast holds.
    auto *row = static_cast<QHBoxLayout *>(m_buttonRow->layout());
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto *button = new QPushButton(buttons[i].first, m_buttonRow);
        // With this window as the context, the action is disconnected if the window is destroyed.
        connect(button, &QPushButton::clicked, this, buttons[i].second);
        // The last button is the one Return presses.
        button->setDefault(i == buttons.size() - 1);
        row->addWidget(button);
        m_buttons << button;
    }
    // Focus goes to the last button, the same one that is made default.
    if (!m_buttons.isEmpty())
        m_buttons.last()->setFocus();
    fitToContent();
}

void UpdateWindow::setState(State state, const QString &heading, const QString &message)
{
    m_state = state;
    m_heading->setText(heading);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // Notes belong to the three offer states only, and they are shown only when the offer has
    // some.
    const bool offer = state == State::updateAvailable || state == State::downloading ||
                       state == State::downloaded;
    m_notes->setVisible(offer && m_offer && !m_offer->notes.isEmpty());
    // The text is filled even while the notes are hidden, so it is ready when an offer state shows
    // them.
    if (m_offer)
        m_notes->setPlainText(m_offer->notes);
    m_progress->setVisible(state == State::checking || state == State::downloading);
    if (state == State::checking) {
        // A 0..0 range shows a busy indicator while checking. Downloading sets its own range in
        // startDownload, after this call.
        m_progress->setRange(0, 0);
    }
    // The automatic-download choice is offered only after a successful check, whether an update
    // was found or not.
    m_automatic->setVisible(state == State::updateAvailable || state == State::upToDate);
    fitToContent();
}

void UpdateWindow::fitToContent()
{
    // The window is as tall as what it shows now: a one-line answer is a small window, an
    // offer with its notes a taller one. Its width stays.
    QLayout *layout = this->layout();
    layout->activate();
    // Word-wrapped labels make the height depend on the width, so it is measured for the current
    // width when the layout supports that. It is never set below the layout's minimum.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width())
                                                   : layout->totalSizeHint().height();
    setFixedHeight(std::max(height, layout->totalMinimumSize().height()));
}

void UpdateWindow::startCheck()
{
    // Clearing the offer keeps a previous check's notes from showing again.
    m_offer.reset();
    setState(State::checking, QStringLiteral("Checking for updates…"), QString());
    setButtons({{QStringLiteral("Cancel"), [this] {
                     m_service.cancel();
                     close();
                 }}});
    // The window stays the receiver of this result; the Cancel button's cancel() keeps it from
    // arriving after the window is closed.
    m_service.check([this](const UpdateService::CheckResult &result) { showResult(result); });
}

void UpdateWindow::showResult(const UpdateService::CheckResult &result)
{
    const auto closeButton =
        std::pair<QString, std::function<void()>>(QStringLiteral("OK"), [this] { close(); });
    switch (result.status) {
    case UpdateService::CheckResult::Status::notAvailableForBuild:
        // One sentence says it all; a heading over the same words would only repeat them.
        setState(State::notAvailable, notAvailableHeading, QString());
        setButtons({closeButton});
        return;
    case UpdateService::CheckResult::Status::failed:
        setState(State::failed, QStringLiteral("Update error"), result.message);
        setButtons({closeButton});
        return;
    case UpdateService::CheckResult::Status::upToDate:
        setState(State::upToDate, QStringLiteral("You're up to date"),
                 QStringLiteral("Tolvi %1 is the newest version available.").arg(m_currentVersion));
        setButtons({closeButton});
        return;
    case UpdateService::CheckResult::Status::updateAvailable:
        break;
    }
    // The offer is stored before setState, because setState decides from m_offer whether notes
    // show.
    m_offer = result.offer;
    setState(State::updateAvailable, QStringLiteral("A new version of Tolvi is available"),
             QStringLiteral("Tolvi %1 is available; you have %2.")
                 .arg(m_offer->version, m_currentVersion));
    // Order: "Later", then the release page when present, then install when the feed names a file.
    // The last button present becomes the default.
    QList<std::pair<QString, std::function<void()>>> buttons;
    buttons.append({QStringLiteral("Later"), [this] { close(); }});
    if (!m_offer->releasePageURL.isEmpty())
        buttons.append({QStringLiteral("Open Release Page"), [this] {
                            QDesktopServices::openUrl(m_offer->releasePageURL);
                            close();
                        }});
    if (!m_offer->downloadURL.isEmpty())
        buttons.append({installButtonTitle, [this] { startDownload(); }});
    setButtons(buttons);
}

void UpdateWindow::startDownload()
{
    if (!m_offer)
        return;
    setState(State::downloading, QStringLiteral("Downloading Tolvi %1…").arg(m_offer->version),
             QString());
    // The range is per mille. It has to be set here because a previous checking state left the
    // range at 0..0.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    setButtons({{QStringLiteral("Cancel"), [this] {
                     m_service.cancel();
                     close();
                 }}});
    // The offer is copied into the result callback, so showDownloaded gets the offer that was
    // downloaded.
    const UpdateOffer offer = *m_offer;
    m_service.download(
        offer,
        [this](qint64 received, qint64 total) {
            // For example, 50 of 200 bytes gives 250. The product stays in qint64, so it cannot
            // overflow for sizes up to 512 MiB.
            m_progress->setValue(total > 0 ? int(received * 1000 / total) : 0);
        },
        [this, offer](const UpdateService::DownloadResult &result) {
            if (!result.succeeded) {
                setState(State::failed, QStringLiteral("Update error"), result.message);
                setButtons({{QStringLiteral("OK"), [this] { close(); }}});
                return;
            }
            showDownloaded(offer, result.filePath);
        });
}

void UpdateWindow::showDownloaded(const UpdateOffer &offer, const QString &filePath)
{
    // This is also reached directly for a file verified earlier, so the offer and path are stored
    // here rather than relying on earlier steps.
    m_offer = offer;
    m_filePath = filePath;
    setState(
        State::downloaded, QStringLiteral("Tolvi %1 is ready to install").arg(offer.version),
        QStringLiteral("The update was downloaded and matches its signed description. "
                       "Install it with your package manager or the way you installed Tolvi.\n%1")
            .arg(filePath));
    // "Close" comes first and "Show in Folder" last, so Return shows the folder.
    setButtons({{QStringLiteral("Close"), [this] { close(); }},
                {QStringLiteral("Show in Folder"), [this] {
                     // The folder that holds the file is opened; the file itself is never opened
                     // or run.
                     QDesktopServices::openUrl(
                         QUrl::fromLocalFile(QFileInfo(m_filePath).absolutePath()));
                     close();
                 }}});
}

} // namespace tolvi
