#include "app/UserNotice.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace tolvi {

void showUserNotice(const QString &message)
{
    std::fprintf(stderr, "Tolvi: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return; // nobody could see or dismiss the window
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tolvi"), message,
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

} // namespace tolvi
