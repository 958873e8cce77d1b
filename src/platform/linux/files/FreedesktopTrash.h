#pragma once

#include "platform/Trash.h"

namespace tolvi {

// The user's freedesktop Trash ($XDG_DATA_HOME/Trash, or the Trash folder of the file's own
// volume), with the information needed to restore each item.
class FreedesktopTrash final : public Trash
{
public:
    bool moveToTrash(const QString &path) override;
};

} // namespace tolvi
