#pragma once

#include <QString>

namespace tolvi {

// Moves files to the user's Trash; never deletes outright.
class Trash
{
public:
    virtual ~Trash() = default;
    virtual bool moveToTrash(const QString &path) = 0;
};

} // namespace tolvi
