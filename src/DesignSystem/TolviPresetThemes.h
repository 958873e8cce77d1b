#pragma once

#include "DesignSystem/TolviThemeDefinition.h"

#include <QList>

namespace tolvi {

// The twenty built-in themes, in their fixed order, built once on first use. Their ids are
// stored as the user's choice and never change.
namespace TolviPresetThemes {

const TolviThemeDefinition &defaultTheme();
const TolviThemeDefinition &catppuccin();
const TolviThemeDefinition &catppuccinFrappe();
const TolviThemeDefinition &catppuccinMacchiato();
const TolviThemeDefinition &dracula();
const TolviThemeDefinition &nord();
const TolviThemeDefinition &tokyoNight();
const TolviThemeDefinition &solarized();
const TolviThemeDefinition &gruvbox();
const TolviThemeDefinition &oneDark();
const TolviThemeDefinition &monokai();
const TolviThemeDefinition &rosePine();
const TolviThemeDefinition &everforest();
const TolviThemeDefinition &github();
const TolviThemeDefinition &nightOwl();
const TolviThemeDefinition &palenight();
const TolviThemeDefinition &synthwave84();
const TolviThemeDefinition &kanagawa();
const TolviThemeDefinition &ayu();
const TolviThemeDefinition &horizon();

// All twenty; defaultTheme() first.
const QList<TolviThemeDefinition> &all();

} // namespace TolviPresetThemes
} // namespace tolvi
