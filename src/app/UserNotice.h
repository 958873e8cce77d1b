#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace tolvi {

// The message window of a notice, not yet shown; it deletes itself when closed.
QMessageBox *makeUserNoticeBox(const QString &message, QWidget *parent = nullptr);

// Tells the user about a problem with the history that they must know of (a damaged or
// removed history file, copies that cannot be stored): a line on standard error always, and
// a message window that does not block the program wherever windows can be shown.
void showUserNotice(const QString &message);

} // namespace tolvi
