/*
 * Decides which icon theme Qt uses. settle() runs once per process and hands choose() three
 * things: Qt's current theme name, whether XDG_CURRENT_DESKTOP lists GNOME, and a GSettings
 * reader. It then installs the choice and a hicolor fallback. The reader looks the schema and key
 * up first, so a missing schema or a key that is not a string gives none. It also gives up early
 * when the default backend is dconf and no session bus exists. The two-argument gnomeSetting reads
 * from a given schema folder, and optionally a keyfile, instead of the system defaults.
 */
#include "platform/linux/DesktopIconTheme.h"

#include "platform/linux/SessionBus.h"

#include <QFile>
#include <QIcon>
#include <QStringList>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

#include <cstring>
#include <mutex>

namespace tolvi::DesktopIconTheme {

namespace {

const char schemaId[] = "org.gnome.desktop.interface";
const char key[] = "icon-theme";

// GObject references released at the end of a scope.
template<typename T, void (*Release)(T *)>
struct Owned
{
    // May hold null, in which case the destructor releases nothing; with copying deleted, each
    // pointer is released exactly once.
    T *pointer = nullptr;
    explicit Owned(T *p) : pointer(p) {}
    ~Owned()
    {
        if (pointer)
            Release(pointer);
    }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
};

void unrefObject(GSettingsBackend *backend) { g_object_unref(backend); }
void unrefSettings(GSettings *settings) { g_object_unref(settings); }

// Reads the key from `source` through `backend` (nullptr: the default backend). The schema is
// looked up first: GSettings aborts the process when asked for a schema it does not know.
std::optional<QString> read(GSettingsSchemaSource *source, GSettingsBackend *backend)
{
    if (!source)
        return std::nullopt;
    // TRUE lets the lookup search the source's parents as well as the source itself.
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return std::nullopt;
    // Stays false when the key is absent, so a missing key and a key of the wrong type both end in
    // none.
    bool isStringKey = false;
    if (g_settings_schema_has_key(schema, key)) {
        GSettingsSchemaKey *schemaKey = g_settings_schema_get_key(schema, key);
        isStringKey = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey),
                                           G_VARIANT_TYPE_STRING);
        g_settings_schema_key_unref(schemaKey);
    }
    if (!isStringKey) {
        g_settings_schema_unref(schema);
        return std::nullopt;
    }
    // The settings object keeps its own reference to the schema, which is why the local one can be
    // dropped right after.
    Owned<GSettings, unrefSettings> settings(g_settings_new_full(schema, backend, nullptr));
    g_settings_schema_unref(schema);
    gchar *value = g_settings_get_string(settings.pointer, key);
    // Surrounding whitespace is cut, so " Adwaita\n" gives "Adwaita" and an all-blank value gives
    // none.
    const QString name = QString::fromUtf8(value).trimmed();
    g_free(value);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// The dconf backend subscribes to change notices on the session bus when a settings object
// is made; without a bus that auto-launches one.
bool defaultBackendNeedsABus()
{
    GSettingsBackend *backend = g_settings_backend_get_default(); // a borrowed singleton
    if (!backend)
        return false;
    const char *type = G_OBJECT_TYPE_NAME(backend);
    // A type name such as "DConfSettingsBackend" counts; a memory or keyfile backend, or a null
    // name, does not.
    const bool needsBus = type && std::strstr(type, "DConf") != nullptr;
    g_object_unref(backend);
    return needsBus;
}

} // namespace

std::optional<QString> gnomeSetting()
{
    // Returning here keeps the default source and backend from being used at all without a bus.
    if (defaultBackendNeedsABus() && !SessionBus::exists())
        return std::nullopt;
    return read(g_settings_schema_source_get_default(), nullptr);
}

std::optional<QString> gnomeSetting(const QString &schemaFolder, const QString &keyfilePath)
{
    GError *error = nullptr;
    GSettingsSchemaSource *source = g_settings_schema_source_new_from_directory(
        QFile::encodeName(schemaFolder).constData(), nullptr, FALSE, &error);
    if (!source) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<QString> result;
    if (keyfilePath.isEmpty()) {
        result = read(source, nullptr);
    } else {
        Owned<GSettingsBackend, unrefObject> backend(
            g_keyfile_settings_backend_new(QFile::encodeName(keyfilePath).constData(), "/", nullptr));
        result = read(source, backend.pointer);
    }
    g_settings_schema_source_unref(source);
    return result;
}

bool isGnomeDesktop(const QString &currentDesktop)
{
    // The variable is a colon-separated list, so "ubuntu:GNOME" is true, the match ignores case,
    // and an empty value is false.
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString &name : names) {
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString choose(const QString &platformThemeName, bool gnomeDesktop,
               const std::function<std::optional<QString>()> &gnome)
{
    // "hicolor" counts as no choice, the same as an empty name.
    const bool platformNamesOne =
        !platformThemeName.isEmpty() && platformThemeName != QLatin1String("hicolor");
    // Trace: on a non-GNOME desktop with "breeze", gnome() is never called and the result is
    // "breeze". On a non-GNOME desktop with "hicolor", gnome() is asked and "hicolor" is kept if
    // it gives none. On GNOME with "Adwaita" and a setting of "Yaru", the result is "Yaru".
    if (gnomeDesktop || !platformNamesOne) {
        if (const std::optional<QString> chosen = gnome())
            return *chosen;
    }
    return platformNamesOne ? platformThemeName : QStringLiteral("hicolor");
}

QString settle()
{
    static std::once_flag once;
    static QString theme;
    // Later calls return the cached theme without touching Qt's settings again.
    std::call_once(once, [] {
        theme = choose(QIcon::themeName(),
                       isGnomeDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP")),
                       [] { return gnomeSetting(); });
        if (QIcon::themeName() != theme)
            QIcon::setThemeName(theme);
        // An existing fallback is left alone; hicolor is set only when none is set yet.
        if (QIcon::fallbackThemeName().isEmpty())
            QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    });
    return theme;
}

} // namespace tolvi::DesktopIconTheme
