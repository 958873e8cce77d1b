#pragma once

#include <QString>

namespace tolvi {

class UrlOpener;

// The maker's web pages and support address (fixed when the program is built) and the
// opening of those pages in the user's browser.
namespace TolviWebsiteConfiguration {

extern const QString helpURL;
extern const QString privacyPolicyURL;
extern const QString termsURL;
// A bare address, without "mailto:".
extern const QString supportEmail;

// Each opens its page with the desktop's default browser; false when the address is not an
// absolute URL (nothing is opened then) or when the desktop could not open it.
bool openHelp();
bool openPrivacyPolicy();
bool openTerms();

// Opens one address through `opener`, with the same rule.
bool openPage(const QString &address, UrlOpener &opener);

} // namespace TolviWebsiteConfiguration
} // namespace tolvi
