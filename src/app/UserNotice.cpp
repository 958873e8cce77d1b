/*
 * Reports a history problem to the user. A line always goes to standard error, and on any platform
 * other than offscreen or minimal a non-modal warning box also opens and deletes itself when
 * closed.
 */
#include "app/UserNotice.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace tolvi {

QMessageBox *makeUserNoticeBox(const QString &message, QWidget *parent)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tolvi"), message,
                                QMessageBox::Ok, parent);
    // Without this, a box made with no parent would stay in memory after it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    return box;
}

void showUserNotice(const QString &message)
{
    std::fprintf(stderr, "Tolvi: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return; // nobody could see or dismiss the window
    makeUserNoticeBox(message)->show();
}

} // namespace tolvi
