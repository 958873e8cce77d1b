#pragma once

#include "platform/UrlOpener.h"

namespace tolvi {

// Hands links to the desktop's default handler (browser, mail client) through Qt.
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl &url) override;

    // The opener of the running program.
    static DesktopUrlOpener &shared();
};

} // namespace tolvi
