#pragma once

#include "DesignSystem/Rgba.h"
#include "DesignSystem/TolviThemeDefinition.h"

#include <QColor>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tolvi {

class AppearanceSource;
class DefaultsStore;

// The one place that knows which theme is shown. It keeps the selected id and the imported
// themes in the defaults, makes the selection effective for the desktop's light or dark
// appearance (a theme without a set for it gives way to the default theme), keeps the two
// resolved palettes every themed colour reads, and holds the background translucency.
//
// Every published change emits its own signal and then changed(). After each appearance
// change one more changed() is queued, whether or not the theme changed, so that views
// redraw their appearance-dependent colours.
//
// The imported themes and the selection follow the defaults when another process changes
// them, and a change made here is merged into the stored list as it is when the write lands
// (themes added, edited or removed here, every other theme as stored): a theme written from
// outside is never erased by an import in the window.
class TolviThemeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double vibrancyTranslucency READ vibrancyTranslucency WRITE setVibrancyTranslucency
                   NOTIFY vibrancyTranslucencyChanged)

public:
    static inline const QString selectedThemeIDKey =
        QStringLiteral("tolvi.settings.selectedThemeID");
    static inline const QString customThemesKey = QStringLiteral("tolvi.settings.customThemes");
    // Where a stored list that could not be read is kept before it is first overwritten.
    static inline const QString unreadableCustomThemesKey =
        QStringLiteral("tolvi.settings.customThemes.unreadable");
    static inline const QString vibrancyTranslucencyKey =
        QStringLiteral("tolvi.settings.vibrancyTranslucency");
    static constexpr double defaultVibrancyTranslucency = 0.7;

    // Reads the stored selection, imported themes and translucency; writes nothing.
    TolviThemeManager(DefaultsStore &defaults, AppearanceSource &appearance,
                      QObject *parent = nullptr);
    ~TolviThemeManager() override;

    // The manager of the program, over the user's defaults and the desktop's appearance;
    // made on first use (after the QApplication).
    static TolviThemeManager &shared();
    // While one lives, shared() answers the given manager (tests, previews).
    class SharedOverride
    {
    public:
        explicit SharedOverride(TolviThemeManager &manager);
        ~SharedOverride();
        SharedOverride(const SharedOverride &) = delete;
        SharedOverride &operator=(const SharedOverride &) = delete;

    private:
        TolviThemeManager *m_previous;
    };

    // The theme shown now.
    const TolviThemeDefinition &current() const { return m_current; }
    // The imported themes in import order.
    const QList<TolviThemeDefinition> &customThemes() const { return m_customThemes; }
    // The built-in themes, then the imported ones.
    QList<TolviThemeDefinition> installedThemes() const;

    // The colour sets drawn in the light and dark appearance: the current theme's set over
    // the default theme's.
    const TolviThemeAppearanceColors &resolvedLight() const { return m_resolvedLight; }
    const TolviThemeAppearanceColors &resolvedDark() const { return m_resolvedDark; }
    const TolviThemeAppearanceColors &colors(bool isDark) const
    {
        return isDark ? m_resolvedDark : m_resolvedLight;
    }

    // Background translucency as stored (0...1, default 0.7). Every assignment is stored.
    double vibrancyTranslucency() const { return m_vibrancyTranslucency; }
    void setVibrancyTranslucency(double value);
    // The opacity of the card colour over the backing: 1 - translucency, kept in 0...1.
    double vibrancyCardOpacity() const;

    bool useVibrancy() const { return m_current.useVibrancy; }

    // The desktop's appearance as the themed colours see it.
    bool isDarkAppearance() const;
    AppearanceSource &appearanceSource() const { return m_appearance; }

    // The current palette's accent, or the system accent as hex when the theme sets none.
    QString effectiveAccentHex() const;
    // effectiveAccentHex() as a colour; the system accent when it does not parse.
    Rgba effectiveAccentRgba() const;
    QColor effectiveAccentColor() const { return effectiveAccentRgba().toQColor(); }
    // The system accent as "#RRGGBB".
    QString systemAccentHex() const;
    Rgba systemAccent() const;

    // Stores the id and shows the theme for the current appearance; ignores a theme that is
    // not installed.
    void select(const TolviThemeDefinition &theme);
    // Adds a theme made from the JSON (name made unique) and stores the list; does not
    // select it. Throws TolviCustomThemeImportError and then changes nothing; also when
    // TolviCustomThemeImporter::maximumCustomThemes are imported already (tooManyThemes).
    TolviThemeDefinition importCustomTheme(const QByteArray &json);
    // Rebuilds the imported theme with `edited`'s id from the JSON; when no imported theme
    // has that id, imports it as new. Throws TolviCustomThemeImportError.
    TolviThemeDefinition updateCustomTheme(const TolviThemeDefinition &edited,
                                           const QByteArray &json);
    // Removes the imported theme with that id; the default theme is shown if it was current.
    void removeCustomTheme(const TolviThemeDefinition &theme);

    // The name, or the name with " 2", " 3"... so that no installed theme (but the one with
    // excludingID) has it, compared case-insensitively.
    QString uniqueThemeName(const QString &name,
                            const std::optional<QString> &excludingID = std::nullopt) const;

    // Themed colours are cached per key ("accent#dark") until the next theme application.
    // Returns the cached colour or stores and returns compute().
    template <typename Compute> Rgba cachedColor(const QString &key, Compute &&compute)
    {
        const auto it = m_colorCache.constFind(key);
        if (it != m_colorCache.constEnd())
            return it.value();
        const Rgba color = compute();
        m_colorCache.insert(key, color);
        return color;
    }
    bool hasCachedColor(const QString &key) const { return m_colorCache.contains(key); }

    // Calls fn with the current value at once and then after every change, while context
    // lives.
    void subscribeCurrent(QObject *context, std::function<void(const TolviThemeDefinition &)> fn);
    void subscribeCustomThemes(QObject *context,
                               std::function<void(const QList<TolviThemeDefinition> &)> fn);
    void subscribeVibrancyTranslucency(QObject *context, std::function<void(double)> fn);

signals:
    void currentChanged();
    void customThemesChanged();
    void vibrancyTranslucencyChanged();
    // Anything observers draw from may have changed: a published property or the appearance.
    void changed();

private:
    void apply(const TolviThemeDefinition &theme);
    void setCustomThemes(QList<TolviThemeDefinition> themes);
    void saveCustomThemes();
    void loadCustomThemes();
    // Takes up the imported themes and the selection as stored now.
    void followStoredThemes();
    std::optional<QList<TolviThemeDefinition>> storedCustomThemes() const;
    std::optional<TolviThemeDefinition> installedTheme(const QString &id) const;
    std::optional<TolviThemeDefinition> storedSelection() const;
    void refreshForAppearance();
    void appearanceChanged();

    DefaultsStore &m_defaults;
    AppearanceSource &m_appearance;
    TolviThemeDefinition m_current;
    QList<TolviThemeDefinition> m_customThemes;
    TolviThemeAppearanceColors m_resolvedLight;
    TolviThemeAppearanceColors m_resolvedDark;
    double m_vibrancyTranslucency = defaultVibrancyTranslucency;
    QHash<QString, Rgba> m_colorCache;
    // The list as last read from or written to the defaults: what a change here is made
    // against when it is merged into the stored list.
    QList<TolviThemeDefinition> m_storedCustomThemes;
};

} // namespace tolvi
