#include "platform/x11/MessageBoxAlertPresenter.h"

#include "platform/DesktopWindows.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace tolvi {

int MessageBoxAlertPresenter::runModal(const Alert &alert)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    // The title is the box's headline, whole and in bold. The title bar carries the program's
    // name, as alerts on the Linux desktops do: a window manager cuts a long title to the width
    // its buttons leave, which in a box this narrow is part of a sentence.
    box.setWindowTitle(QApplication::applicationName());
    box.setText(alert.title);
    box.setInformativeText(alert.informativeText);
    std::vector<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        // The first button is the affirmative one; the rest dismiss the alert.
        QPushButton *button = box.addButton(alert.buttons[i], i == 0 ? QMessageBox::AcceptRole
                                                                     : QMessageBox::RejectRole);
        if (i == alert.defaultButton)
            box.setDefaultButton(button);
        buttons.push_back(button);
    }
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    desktopWindows::requestActivation(box);
    box.exec();

    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? -1 : int(chosen - buttons.begin());
}

void MessageBoxAlertPresenter::beep()
{
    QApplication::beep();
}

MessageBoxAlertPresenter &MessageBoxAlertPresenter::shared()
{
    static MessageBoxAlertPresenter presenter;
    return presenter;
}

} // namespace tolvi
