// The GIO module: desktop entries, GNOME's icon-theme setting and default link handlers
// behind the DesktopGio interface, so that GIO and the libraries it brings load only when
// one of them is first asked for.

#include "platform/linux/modules/desktopgio/DesktopGio.h"

#include <QFile>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

#include <atomic>
#include <cstring>

namespace {

using tolvi::DesktopEntryFile::Fields;

const QLatin1String suffix(".desktop");

// Only for strings GLib hands to the caller: the text is copied and then freed. A missing key
// gives null, which becomes an empty string.
QString takeString(char *text)
{
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

Fields fieldsOf(GDesktopAppInfo *info)
{
    Fields fields;
    // GIO ids keep the suffix: "org.example.Viewer.desktop" becomes "org.example.Viewer".
    fields.desktopId = QString::fromUtf8(g_app_info_get_id(G_APP_INFO(info)));
    if (fields.desktopId.endsWith(suffix))
        fields.desktopId.chop(suffix.size());
    // The raw Name key; the localized name from g_app_info_get_name falls back to it when empty.
    fields.name = takeString(g_desktop_app_info_get_string(info, G_KEY_FILE_DESKTOP_KEY_NAME));
    fields.localizedName = QString::fromUtf8(g_app_info_get_name(G_APP_INFO(info)));
    if (fields.localizedName.isEmpty())
        fields.localizedName = fields.name;
    fields.startupWmClass = QString::fromUtf8(g_desktop_app_info_get_startup_wm_class(info));
    fields.icon = takeString(g_desktop_app_info_get_string(info, G_KEY_FILE_DESKTOP_KEY_ICON));
    // Categories end with a separator: "Graphics;Viewer;" gives two entries, because
    // SkipEmptyParts drops the empty piece after the last ';'.
    fields.categories =
        QString::fromUtf8(g_desktop_app_info_get_categories(info)).split(u';', Qt::SkipEmptyParts);
    fields.noDisplay = g_desktop_app_info_get_nodisplay(info);
    return fields;
}

// Only ever rises. It is atomic so that reading it from a thread other than the one announcing
// changes is well defined.
std::atomic<quint64> changes{0};

void onChanged(GAppInfoMonitor *, gpointer)
{
    ++changes;
}

const char schemaId[] = "org.gnome.desktop.interface";
const char iconThemeKey[] = "icon-theme";

// GObject references released at the end of a scope.
template <typename T, void (*Release)(T *)> struct Owned
{
    // Null owns nothing and is never released.
    T *pointer = nullptr;
    explicit Owned(T *p) : pointer(p) {}
    ~Owned()
    {
        if (pointer)
            Release(pointer);
    }
    // Not copyable, so each reference is released exactly once.
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
};

// Owned needs a release function with the exact pointer type; g_object_unref takes a gpointer, so
// these wrappers adapt it.
void unrefObject(GSettingsBackend *backend)
{
    g_object_unref(backend);
}
void unrefSettings(GSettings *settings)
{
    g_object_unref(settings);
}

// Reads the key from `source` through `backend` (nullptr: the default backend). The schema is
// looked up first: GSettings aborts the process when asked for a schema it does not know.
std::optional<QString> readIconTheme(GSettingsSchemaSource *source, GSettingsBackend *backend)
{
    if (!source)
        return std::nullopt;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return std::nullopt;
    bool isStringKey = false;
    // The key is checked before it is fetched, and its type is checked after, so
    // g_settings_get_string is only used on a string key.
    if (g_settings_schema_has_key(schema, iconThemeKey)) {
        GSettingsSchemaKey *schemaKey = g_settings_schema_get_key(schema, iconThemeKey);
        isStringKey = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey),
                                           G_VARIANT_TYPE_STRING);
        g_settings_schema_key_unref(schemaKey);
    }
    if (!isStringKey) {
        g_settings_schema_unref(schema);
        return std::nullopt;
    }
    Owned<GSettings, unrefSettings> settings(g_settings_new_full(schema, backend, nullptr));
    g_settings_schema_unref(schema);
    gchar *value = g_settings_get_string(settings.pointer, iconThemeKey);
    // A value of only whitespace counts as unset: "  " trims to empty and gives nullopt.
    const QString name = QString::fromUtf8(value).trimmed();
    g_free(value);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

class ModuleDesktopGio final : public tolvi::DesktopGio
{
public:
    std::optional<Fields> findEntry(const QString &fileName) const override
    {
        GDesktopAppInfo *info = g_desktop_app_info_new(fileName.toUtf8().constData());
        if (!info)
            return std::nullopt;
        std::optional<Fields> fields;
        // A hidden entry is answered like a missing one.
        if (!g_desktop_app_info_get_is_hidden(info))
            fields = fieldsOf(info);
        g_object_unref(info);
        return fields;
    }

    std::vector<Fields> allEntries() const override
    {
        std::vector<Fields> entries;
        // The list holds a reference to each info. Entries that are not desktop app infos, or are
        // hidden, are skipped, and g_list_free_full drops every reference, the skipped ones
        // included.
        GList *infos = g_app_info_get_all();
        for (GList *item = infos; item; item = item->next) {
            auto *info = G_DESKTOP_APP_INFO(item->data);
            if (G_IS_DESKTOP_APP_INFO(info) && !g_desktop_app_info_get_is_hidden(info))
                entries.push_back(fieldsOf(info));
        }
        g_list_free_full(infos, g_object_unref);
        return entries;
    }

    quint64 entryChanges() const override
    {
        // A function-local static, so the signal is connected exactly once, by the first caller,
        // and that caller's thread receives the announcements.
        static const bool watching = [] {
            // Kept for the life of the process: the monitor only announces while it exists.
            g_signal_connect(g_app_info_monitor_get(), "changed", G_CALLBACK(onChanged), nullptr);
            return true;
        }();
        Q_UNUSED(watching);
        return changes.load();
    }

    bool settingsBackendNeedsABus() const override
    {
        GSettingsBackend *backend = g_settings_backend_get_default(); // a borrowed singleton
        if (!backend)
            return false;
        const char *type = G_OBJECT_TYPE_NAME(backend);
        // Decided by type name: a backend whose type name contains "DConf" counts, and any other
        // backend does not.
        const bool needsBus = type && std::strstr(type, "DConf") != nullptr;
        g_object_unref(backend);
        return needsBus;
    }

    std::optional<QString> gnomeIconTheme(const QString &schemaFolder,
                                          const QString &keyfilePath) const override
    {
        // Without a folder the keyfile path is ignored, and the installed schemas are read through
        // the default backend.
        if (schemaFolder.isEmpty())
            return readIconTheme(g_settings_schema_source_get_default(), nullptr);
        GError *error = nullptr;
        GSettingsSchemaSource *source = g_settings_schema_source_new_from_directory(
            QFile::encodeName(schemaFolder).constData(), nullptr, FALSE, &error);
        if (!source) {
            g_clear_error(&error);
            return std::nullopt;
        }
        std::optional<QString> result;
        if (keyfilePath.isEmpty()) {
            result = readIconTheme(source, nullptr);
        } else {
            // A keyfile backend rooted at "/"; it is released once the read is done.
            Owned<GSettingsBackend, unrefObject> backend(g_keyfile_settings_backend_new(
                QFile::encodeName(keyfilePath).constData(), "/", nullptr));
            result = readIconTheme(source, backend.pointer);
        }
        g_settings_schema_source_unref(source);
        return result;
    }

    QString defaultHandler(const QString &scheme) const override
    {
        GAppInfo *info = g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData());
        if (!info)
            return {};
        const QString id = QString::fromUtf8(g_app_info_get_id(info));
        g_object_unref(info);
        // "?" lets a caller tell a handler without an id apart from no handler at all.
        return id.isEmpty() ? QStringLiteral("?") : id;
    }

    bool openWithDefaultHandler(const QUrl &url) const override
    {
        GAppInfo *info = g_app_info_get_default_for_uri_scheme(url.scheme().toUtf8().constData());
        if (!info)
            return false;
        const QByteArray encoded = url.toEncoded();
        // A one-element list on the stack: {} leaves next and prev null, and data points into
        // `encoded`, which lives past the launch.
        GList uris{};
        uris.data = const_cast<char *>(encoded.constData());
        GError *error = nullptr;
        const bool launched = g_app_info_launch_uris(info, &uris, nullptr, &error);
        // The warning carries GLib's message; the result still comes from the launch call's return
        // value.
        if (error) {
            qWarning("Could not open a %s link: %s", qPrintable(url.scheme()), error->message);
            g_error_free(error);
        }
        g_object_unref(info);
        return launched;
    }
};

} // namespace

// The C entry point that LoadableModule resolves by name. Every call returns the same static
// instance.
extern "C" Q_DECL_EXPORT const tolvi::DesktopGio *tolvi_desktop_gio_v1()
{
    static const ModuleDesktopGio gio;
    return &gio;
}
