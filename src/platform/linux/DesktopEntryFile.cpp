/*
 * Reads desktop entries through GIO's GDesktopAppInfo and converts the fields the program uses
 * into Qt strings. find looks up one id and all lists every installed application; both skip
 * entries marked Hidden. generation counts GIO's notices that the installed applications changed,
 * so a caller can compare two readings to know when to read again.
 */
#include "platform/linux/DesktopEntryFile.h"

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

#include <atomic>

namespace tolvi::DesktopEntryFile {

namespace {

const QLatin1String suffix(".desktop");

// Takes ownership of a GLib-allocated string: converts it, then frees it.
QString takeString(char *text)
{
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

Fields fieldsOf(GDesktopAppInfo *info)
{
    Fields fields;
    fields.desktopId = QString::fromUtf8(g_app_info_get_id(G_APP_INFO(info)));
    // GIO's ids keep the ".desktop" suffix and the program's do not, so "viewer.desktop" becomes
    // "viewer".
    if (fields.desktopId.endsWith(suffix))
        fields.desktopId.chop(suffix.size());
    fields.name = takeString(g_desktop_app_info_get_string(info, G_KEY_FILE_DESKTOP_KEY_NAME));
    // The name in the user's locale, falling back to the raw Name when GIO gives none.
    fields.localizedName = QString::fromUtf8(g_app_info_get_name(G_APP_INFO(info)));
    if (fields.localizedName.isEmpty())
        fields.localizedName = fields.name;
    fields.startupWmClass = QString::fromUtf8(g_desktop_app_info_get_startup_wm_class(info));
    fields.icon = takeString(g_desktop_app_info_get_string(info, G_KEY_FILE_DESKTOP_KEY_ICON));
    fields.categories = QString::fromUtf8(g_desktop_app_info_get_categories(info))
                            .split(u';', Qt::SkipEmptyParts);
    fields.noDisplay = g_desktop_app_info_get_nodisplay(info);
    return fields;
}

// Atomic so that a reader on another thread sees a whole value without a lock.
std::atomic<quint64> changes{0};

void onChanged(GAppInfoMonitor *, gpointer)
{
    ++changes;
}

} // namespace

quint64 generation()
{
    // The first call connects the handler once through the static's initialisation; changes before
    // that first call are not counted.
    static const bool watching = [] {
        // Kept for the life of the process: the monitor only announces while it exists.
        g_signal_connect(g_app_info_monitor_get(), "changed", G_CALLBACK(onChanged), nullptr);
        return true;
    }();
    Q_UNUSED(watching);
    return changes.load();
}

std::optional<Fields> find(const QString &desktopId)
{
    // Empty ids, ids with a slash and ids starting with a dot are refused before GIO is asked.
    if (desktopId.isEmpty() || desktopId.contains(u'/') || desktopId.startsWith(u'.'))
        return std::nullopt;
    GDesktopAppInfo *info = g_desktop_app_info_new((desktopId + suffix).toUtf8().constData());
    if (!info)
        return std::nullopt;
    std::optional<Fields> fields;
    // A Hidden entry counts as absent; NoDisplay entries are still returned, with the flag set.
    if (!g_desktop_app_info_get_is_hidden(info))
        fields = fieldsOf(info);
    g_object_unref(info);
    return fields;
}

std::vector<Fields> all()
{
    std::vector<Fields> entries;
    GList *infos = g_app_info_get_all();
    for (GList *item = infos; item; item = item->next) {
        // The list may hold other GAppInfo kinds; only desktop entries are read.
        auto *info = G_DESKTOP_APP_INFO(item->data);
        if (G_IS_DESKTOP_APP_INFO(info) && !g_desktop_app_info_get_is_hidden(info))
            entries.push_back(fieldsOf(info));
    }
    // Frees the list and drops the reference each element holds.
    g_list_free_full(infos, g_object_unref);
    return entries;
}

} // namespace tolvi::DesktopEntryFile
