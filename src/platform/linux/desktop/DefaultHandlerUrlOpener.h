#pragma once

#include "platform/UrlOpener.h"

#include <QString>

namespace tolvi {

// Opens a link with the application the desktop registered as the default handler of its
// scheme (x-scheme-handler/<scheme> in the user's and the system's mimeapps lists). Unlike a
// launcher that only starts a helper, it answers false when no handler is registered, so a
// mailto: link that cannot reach a mail application is reported as a failure.
class DefaultHandlerUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl &url) override;

    // The desktop-entry id of the scheme's default handler; empty when there is none.
    static QString defaultHandler(const QString &scheme);

    static DefaultHandlerUrlOpener &shared();
};

} // namespace tolvi
