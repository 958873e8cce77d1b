#pragma once

#include "platform/Trash.h"

#include <QStringList>

namespace tolvi::test {

// A Trash that moves each file into a folder of the test's own and remembers the paths it
// was given, so a test sees both that a file left and that it went to the Trash.
class RecordingTrash final : public Trash
{
public:
    explicit RecordingTrash(QString trashDirectory);
    bool moveToTrash(const QString &path) override;

    QStringList trashed; // the original paths, in order
    // The file names (last path components) of everything trashed, sorted.
    QStringList trashedNames() const;

private:
    QString m_directory;
    int m_counter = 0;
};

} // namespace tolvi::test
