#pragma once

#include <QString>

namespace tolvi {

// The last component of a path, ignoring a trailing slash ("/a/folder/" gives "folder").
QString lastPathComponent(const QString &path);

// The host of the text read as a URL; the whole text when it is no URL or has no host.
QString hostOrWhole(const QString &text);

} // namespace tolvi
