/*
 * Returns the values fixed by the build macros as strings. Nothing is read at run time, so every
 * call gives the same text.
 */
#include "system/BuildInfo.h"

namespace tolvi::BuildInfo {

QString version()
{
    return QStringLiteral(TOLVI_VERSION);
}
QString buildNumber()
{
    return QStringLiteral(TOLVI_BUILD_NUMBER);
}
QString updateFeedURL()
{
    return QStringLiteral(TOLVI_UPDATE_FEED_URL);
}
QString updatePublicKeyHex()
{
    return QStringLiteral(TOLVI_UPDATE_PUBLIC_KEY);
}
QString usageSignalURL()
{
    return QStringLiteral(TOLVI_USAGE_SIGNAL_URL);
}
QString analyticsIdentifier()
{
    return QStringLiteral(TOLVI_ANALYTICS_ID);
}

} // namespace tolvi::BuildInfo
