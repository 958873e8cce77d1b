// GIO first: its headers use "signals" as a field name, which Qt defines as a macro.
#include <gio/gio.h>

#include "platform/linux/DefaultHandlerUrlOpener.h"

namespace tolvi {

// The desktop-entry id of the scheme's default application; empty when the scheme has none.
QString DefaultHandlerUrlOpener::defaultHandler(const QString &scheme)
{
    GAppInfo *info = g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData());
    if (!info)
        return {};
    const QString id = QString::fromUtf8(g_app_info_get_id(info));
    g_object_unref(info);
    // A handler without an id still gives a non-empty answer, so callers can tell "a handler
    // exists" from "none".
    return id.isEmpty() ? QStringLiteral("?") : id;
}

bool DefaultHandlerUrlOpener::open(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    GAppInfo *info = g_app_info_get_default_for_uri_scheme(url.scheme().toUtf8().constData());
    if (!info)
        return false;
    const QByteArray encoded = url.toEncoded();
    // A one-element list built on the stack: its data points into `encoded`, which must outlive
    // the launch call.
    GList uris{};
    uris.data = const_cast<char *>(encoded.constData());
    GError *error = nullptr;
    const bool launched = g_app_info_launch_uris(info, &uris, nullptr, &error);
    if (error) {
        qWarning("Could not open a %s link: %s", qPrintable(url.scheme()), error->message);
        g_error_free(error);
    }
    // The reference from the lookup is released whether or not the launch succeeded.
    g_object_unref(info);
    return launched;
}

DefaultHandlerUrlOpener &DefaultHandlerUrlOpener::shared()
{
    static DefaultHandlerUrlOpener opener;
    return opener;
}

} // namespace tolvi
