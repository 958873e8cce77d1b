#pragma once

#include "platform/LoginItemService.h"

#include <QString>

namespace tolvi {

// Starting at login through the freedesktop autostart folder: a desktop entry whose Exec line
// runs the program's own absolute path. The entry counts as enabled while the file exists and
// does not say Hidden=true (the desktop's way of switching an autostart entry off).
class XdgAutostartEntry final : public LoginItemService
{
public:
    XdgAutostartEntry(QString entryPath, QString executablePath);

    // The entry of the running program: "$XDG_CONFIG_HOME/autostart/tolvi.desktop", starting
    // this very executable.
    static XdgAutostartEntry forApplication();

    Status status() const override;
    void registerSelf() override;
    void unregisterSelf() override;

    const QString &entryPath() const { return m_entryPath; }
    // The Exec value that starts exactly the executable, and the whole file around it that
    // registerSelf() writes.
    QString execLine() const;
    QByteArray entryContents() const;

    // One Exec argument written so that the desktop passes exactly `argument` to the program:
    // quoted when it holds a reserved character, with '"', '`', '$' and '\' escaped inside
    // the quotes and '%' doubled, then escaped as a desktop-entry string value.
    static QString execArgument(const QString &argument);

private:
    QString m_entryPath;
    QString m_executablePath;
};

} // namespace tolvi
