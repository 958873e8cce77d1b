#pragma once

#include <QUrl>

namespace tolvi {

// Opens web pages and mailto: links with the user's default application.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl &url) = 0;
};

} // namespace tolvi
