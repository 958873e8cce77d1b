#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tolvi::test {

// Points HOME and the XDG folders at a fresh temporary folder for as long as it lives.
class PrivateHome
{
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome &) = delete;
    PrivateHome &operator=(const PrivateHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString configHome() const { return path() + QStringLiteral("/config"); }
    QString dataHome() const { return path() + QStringLiteral("/data"); }
    QString runtimeDir() const { return path() + QStringLiteral("/runtime"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[5];
    bool m_had[5] = {};
};

} // namespace tolvi::test
