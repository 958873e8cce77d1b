#include "DesignSystem/TolviThemeManager.h"

#include "DesignSystem/TolviCustomThemeImporter.h"
#include "DesignSystem/TolviPresetThemes.h"
#include "DesignSystem/TolviThemeAppearanceFallback.h"
#include "DesignSystem/TolviThemeHex.h"
#include "platform/AppearanceSource.h"
#include "platform/DefaultsStore.h"
#include "platform/linux/appearance/DesktopAppearanceSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tolvi {

namespace {

TolviThemeManager *sharedOverride = nullptr;

const TolviThemeDefinition &defaultTheme()
{
    return TolviPresetThemes::defaultTheme();
}

} // namespace

TolviThemeManager::TolviThemeManager(DefaultsStore &defaults, AppearanceSource &appearance,
                                     QObject *parent)
    : QObject(parent), m_defaults(defaults), m_appearance(appearance)
{
    loadCustomThemes();

    const TolviThemeDefinition saved = storedSelection().value_or(defaultTheme());
    m_current =
        TolviThemeAppearanceFallback::initialTheme(isDarkAppearance(), saved, defaultTheme());
    m_resolvedLight = m_current.variant(false).merged(defaultTheme().variant(false));
    m_resolvedDark = m_current.variant(true).merged(defaultTheme().variant(true));

    // A hand-edited file may hold anything here; only a number in range is a translucency.
    const auto stored = m_defaults.numberIfNumber(vibrancyTranslucencyKey);
    if (stored && std::isfinite(*stored) && *stored >= 0 && *stored <= 1)
        m_vibrancyTranslucency = *stored;

    connect(&m_appearance, &AppearanceSource::changed, this, &TolviThemeManager::appearanceChanged);
    connect(&m_defaults, &DefaultsStore::reloaded, this, &TolviThemeManager::followStoredThemes);
}

TolviThemeManager::~TolviThemeManager() = default;

TolviThemeManager &TolviThemeManager::shared()
{
    if (sharedOverride)
        return *sharedOverride;
    static DesktopAppearanceSource appearance;
    static TolviThemeManager manager(DefaultsStore::standard(), appearance);
    return manager;
}

TolviThemeManager::SharedOverride::SharedOverride(TolviThemeManager &manager)
    : m_previous(sharedOverride)
{
    sharedOverride = &manager;
}

TolviThemeManager::SharedOverride::~SharedOverride()
{
    sharedOverride = m_previous;
}

QList<TolviThemeDefinition> TolviThemeManager::installedThemes() const
{
    return TolviPresetThemes::all() + m_customThemes;
}

void TolviThemeManager::setVibrancyTranslucency(double value)
{
    m_vibrancyTranslucency = value;
    m_defaults.setNumber(vibrancyTranslucencyKey, value);
    emit vibrancyTranslucencyChanged();
    emit changed();
}

double TolviThemeManager::vibrancyCardOpacity() const
{
    const double t = m_vibrancyTranslucency;
    if (!std::isfinite(t))
        return 1 - defaultVibrancyTranslucency;
    return 1 - std::clamp(t, 0.0, 1.0);
}

bool TolviThemeManager::isDarkAppearance() const
{
    return m_appearance.isDark();
}

QString TolviThemeManager::effectiveAccentHex() const
{
    return colors(isDarkAppearance()).accent.value_or(systemAccentHex());
}

Rgba TolviThemeManager::effectiveAccentRgba() const
{
    return TolviThemeHex::components(effectiveAccentHex()).value_or(systemAccent());
}

QString TolviThemeManager::systemAccentHex() const
{
    return systemAccent().tolviHexString();
}

Rgba TolviThemeManager::systemAccent() const
{
    return Rgba::fromQColor(m_appearance.accentColor());
}

void TolviThemeManager::select(const TolviThemeDefinition &theme)
{
    if (!installedTheme(theme.id))
        return;
    m_defaults.setString(selectedThemeIDKey, theme.id);
    apply(TolviThemeAppearanceFallback::initialTheme(isDarkAppearance(), theme, defaultTheme()));
}

TolviThemeDefinition TolviThemeManager::importCustomTheme(const QByteArray &json)
{
    if (m_customThemes.size() >= TolviCustomThemeImporter::maximumCustomThemes)
        throw TolviCustomThemeImportError::tooManyThemes();
    TolviThemeDefinition theme = TolviCustomThemeImporter::make(json);
    theme.name = uniqueThemeName(theme.name);
    QList<TolviThemeDefinition> themes = m_customThemes;
    themes.append(theme);
    setCustomThemes(std::move(themes));
    return theme;
}

TolviThemeDefinition TolviThemeManager::updateCustomTheme(const TolviThemeDefinition &edited,
                                                          const QByteArray &json)
{
    const auto it = std::find_if(m_customThemes.cbegin(), m_customThemes.cend(),
                                 [&](const auto &t) { return t.id == edited.id; });
    if (it == m_customThemes.cend())
        return importCustomTheme(json);
    const qsizetype index = it - m_customThemes.cbegin();

    TolviThemeDefinition theme = TolviCustomThemeImporter::make(json, edited.id);
    theme.name = uniqueThemeName(theme.name, edited.id);
    QList<TolviThemeDefinition> themes = m_customThemes;
    themes[index] = theme;
    setCustomThemes(std::move(themes));

    // Also when the edited theme is the stored choice but the default theme stands in for
    // it: an edit that adds the missing colour set shows at once, not at the next change
    // of the appearance.
    if (m_current.id == edited.id ||
        m_defaults.stringIfString(selectedThemeIDKey) == std::optional(edited.id))
        apply(
            TolviThemeAppearanceFallback::initialTheme(isDarkAppearance(), theme, defaultTheme()));
    return theme;
}

void TolviThemeManager::removeCustomTheme(const TolviThemeDefinition &theme)
{
    const auto it = std::find_if(m_customThemes.cbegin(), m_customThemes.cend(),
                                 [&](const auto &t) { return t.id == theme.id; });
    if (it == m_customThemes.cend())
        return;
    QList<TolviThemeDefinition> themes = m_customThemes;
    themes.removeAt(it - m_customThemes.cbegin());
    setCustomThemes(std::move(themes));

    if (m_defaults.stringIfString(selectedThemeIDKey) == std::optional(theme.id))
        m_defaults.removeObject(selectedThemeIDKey);
    if (m_current.id == theme.id)
        apply(defaultTheme());
}

QString TolviThemeManager::uniqueThemeName(const QString &name,
                                           const std::optional<QString> &excludingID) const
{
    QSet<QString> taken;
    for (const TolviThemeDefinition &theme : installedThemes()) {
        if (excludingID && theme.id == *excludingID)
            continue;
        taken.insert(theme.name.toLower());
    }
    if (!taken.contains(name.toLower()))
        return name;
    for (qint64 n = 2;; ++n) {
        const QString candidate = name + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

void TolviThemeManager::subscribeCurrent(QObject *context,
                                         std::function<void(const TolviThemeDefinition &)> fn)
{
    fn(m_current);
    connect(this, &TolviThemeManager::currentChanged, context, [this, fn] { fn(m_current); });
}

void TolviThemeManager::subscribeCustomThemes(
    QObject *context, std::function<void(const QList<TolviThemeDefinition> &)> fn)
{
    fn(m_customThemes);
    connect(this, &TolviThemeManager::customThemesChanged, context,
            [this, fn] { fn(m_customThemes); });
}

void TolviThemeManager::subscribeVibrancyTranslucency(QObject *context,
                                                      std::function<void(double)> fn)
{
    fn(m_vibrancyTranslucency);
    connect(this, &TolviThemeManager::vibrancyTranslucencyChanged, context,
            [this, fn] { fn(m_vibrancyTranslucency); });
}

void TolviThemeManager::apply(const TolviThemeDefinition &theme)
{
    m_resolvedLight = theme.variant(false).merged(defaultTheme().variant(false));
    m_resolvedDark = theme.variant(true).merged(defaultTheme().variant(true));
    m_colorCache.clear();
    m_current = theme;
    emit currentChanged();
    emit changed();
}

void TolviThemeManager::setCustomThemes(QList<TolviThemeDefinition> themes)
{
    m_customThemes = std::move(themes);
    saveCustomThemes();
    emit customThemesChanged();
    emit changed();
}

namespace {

// `theirs` with the changes that turned `base` into `mine`: themes removed from base are
// removed, themes added or edited are put in place (by id) or appended; every other theme
// of theirs stays.
QList<TolviThemeDefinition> mergedThemes(const QList<TolviThemeDefinition> &base,
                                         const QList<TolviThemeDefinition> &mine,
                                         QList<TolviThemeDefinition> theirs)
{
    auto find = [](const QList<TolviThemeDefinition> &list, const QString &id) {
        return std::find_if(list.cbegin(), list.cend(),
                            [&](const TolviThemeDefinition &theme) { return theme.id == id; });
    };
    for (const TolviThemeDefinition &old : base) {
        if (find(mine, old.id) == mine.cend())
            theirs.removeIf([&](const TolviThemeDefinition &theme) { return theme.id == old.id; });
    }
    for (const TolviThemeDefinition &theme : mine) {
        const auto before = find(base, theme.id);
        if (before != base.cend() && *before == theme)
            continue; // not changed here
        const auto there = find(theirs, theme.id);
        if (there != theirs.cend())
            theirs[there - theirs.cbegin()] = theme;
        else
            theirs.append(theme);
    }
    return theirs;
}

// A stored list that did not decode is kept beside it only while it is of sane size.
constexpr qsizetype maximumKeptUnreadableBytes = 1024 * 1024;

} // namespace

void TolviThemeManager::saveCustomThemes()
{
    // The stored list is merged with this one when the write lands, against what is stored
    // then: another process may have written a list this manager cannot read (a theme
    // without an id, a value that is no list at all) since it was last read. Such a list is
    // replaced, and its value kept once under the second key first, so that nothing is lost
    // for good; the second merge, which runs right after the first every time, copies what
    // the first met.
    auto unreadable = std::make_shared<std::optional<QJsonValue>>();
    const QList<TolviThemeDefinition> base = m_storedCustomThemes;
    const QList<TolviThemeDefinition> mine = m_customThemes;
    m_defaults.mergeObject(
        customThemesKey,
        [base, mine,
         unreadable](const std::optional<QJsonValue> &stored) -> std::optional<QJsonValue> {
            std::optional<QList<TolviThemeDefinition>> theirs;
            if (stored && stored->isString())
                theirs = TolviThemeDefinition::decodeList(stored->toString().toUtf8());
            unreadable->reset();
            if (stored && !theirs)
                *unreadable = *stored;
            const QList<TolviThemeDefinition> merged =
                theirs ? mergedThemes(base, mine, *theirs) : mine;
            return QJsonValue(QString::fromUtf8(TolviThemeDefinition::encodeList(merged)));
        });
    m_defaults.mergeObject(
        unreadableCustomThemesKey,
        [unreadable](const std::optional<QJsonValue> &kept) -> std::optional<QJsonValue> {
            if (!*unreadable)
                return kept;
            const QByteArray bytes =
                QJsonDocument(QJsonArray{**unreadable}).toJson(QJsonDocument::Compact);
            if (bytes.size() > maximumKeptUnreadableBytes) {
                qWarning("Themes: the unreadable list of imported themes (%lld bytes) is too "
                         "large to keep",
                         static_cast<long long>(bytes.size()));
                return kept;
            }
            return *unreadable;
        });
    // The list as it is stored now, with what another process added.
    m_storedCustomThemes = storedCustomThemes().value_or(mine);
    m_customThemes = m_storedCustomThemes;
}

std::optional<QList<TolviThemeDefinition>> TolviThemeManager::storedCustomThemes() const
{
    const auto stored = m_defaults.object(customThemesKey);
    if (!stored)
        return QList<TolviThemeDefinition>();
    if (!stored->isString())
        return std::nullopt;
    return TolviThemeDefinition::decodeList(stored->toString().toUtf8());
}

void TolviThemeManager::loadCustomThemes()
{
    const auto stored = m_defaults.object(customThemesKey);
    if (!stored)
        return;
    // One bad entry makes the whole list unreadable; it shows as no imported themes, and is
    // kept aside when the first write replaces it (saveCustomThemes).
    if (auto themes = storedCustomThemes()) {
        m_customThemes = *themes;
        m_storedCustomThemes = *themes;
    }
}

void TolviThemeManager::followStoredThemes()
{
    // A list written from outside that cannot be read shows as no imported themes, as it
    // does at start.
    const QList<TolviThemeDefinition> themes =
        storedCustomThemes().value_or(QList<TolviThemeDefinition>());
    m_storedCustomThemes = themes;
    if (themes != m_customThemes) {
        m_customThemes = themes;
        emit customThemesChanged();
        emit changed();
    }
    // The selection, or the theme shown, may have changed or gone with it.
    const TolviThemeDefinition saved = storedSelection().value_or(defaultTheme());
    const TolviThemeDefinition shown =
        TolviThemeAppearanceFallback::initialTheme(isDarkAppearance(), saved, defaultTheme());
    if (!(shown == m_current))
        apply(shown);
}

std::optional<TolviThemeDefinition> TolviThemeManager::installedTheme(const QString &id) const
{
    for (const TolviThemeDefinition &theme : TolviPresetThemes::all()) {
        if (theme.id == id)
            return theme;
    }
    for (const TolviThemeDefinition &theme : m_customThemes) {
        if (theme.id == id)
            return theme;
    }
    return std::nullopt;
}

std::optional<TolviThemeDefinition> TolviThemeManager::storedSelection() const
{
    const auto id = m_defaults.stringIfString(selectedThemeIDKey);
    if (!id)
        return std::nullopt;
    return installedTheme(*id);
}

void TolviThemeManager::refreshForAppearance()
{
    const auto saved = storedSelection();
    if (!saved)
        return;
    if (auto theme = TolviThemeAppearanceFallback::resolve(isDarkAppearance(), m_current.id, *saved,
                                                           defaultTheme()))
        apply(*theme);
}

void TolviThemeManager::appearanceChanged()
{
    refreshForAppearance();
    // Views redraw their appearance-dependent colours on this, even when the theme stayed.
    QTimer::singleShot(0, this, [this] { emit changed(); });
}

} // namespace tolvi
