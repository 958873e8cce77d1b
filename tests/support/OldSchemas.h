#pragma once

#include <QFile>
#include <QString>

#include <stdexcept>
#include <string>

namespace tolvi::test {

// The history's schema as older releases left it, kept as SQL files in tests/data/schemas
// for the migration tests and the migration benchmark alike; the build passes the folder as
// TOLVI_OLD_SCHEMAS_DIR.
//   migration1.sql       the first release: migration 1 applied
//   migrations2to4.sql   what migrations 2 to 4 added over it
inline std::string oldSchema(const QString &name)
{
    QFile file(QStringLiteral(TOLVI_OLD_SCHEMAS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the old schema " + file.fileName().toStdString());
    return file.readAll().toStdString();
}

} // namespace tolvi::test
