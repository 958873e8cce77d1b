/*
 * Holds the web addresses fixed at build time and opens them through a URL opener. Any address
 * that does not parse strictly as an absolute URL is refused.
 */
#include "system/TolviWebsiteConfiguration.h"

#include "platform/linux/desktop/DesktopUrlOpener.h"

#include <QUrl>

namespace tolvi::TolviWebsiteConfiguration {

const QString helpURL = QStringLiteral(TOLVI_HELP_URL);
const QString privacyPolicyURL = QStringLiteral(TOLVI_PRIVACY_POLICY_URL);
const QString termsURL = QStringLiteral(TOLVI_TERMS_URL);
const QString supportEmail = QStringLiteral(TOLVI_SUPPORT_EMAIL);

bool openPage(const QString &address, UrlOpener &opener)
{
    // StrictMode rejects malformed input instead of correcting it. A relative address is refused
    // too, and in both cases the opener is never called.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    return opener.open(url);
}

bool openHelp()
{
    return openPage(helpURL, DesktopUrlOpener::shared());
}

bool openPrivacyPolicy()
{
    return openPage(privacyPolicyURL, DesktopUrlOpener::shared());
}

bool openTerms()
{
    return openPage(termsURL, DesktopUrlOpener::shared());
}

} // namespace tolvi::TolviWebsiteConfiguration
