/*
 * Builds the text of the theme-request prompt by joining four fixed UTF-16 pieces with three
 * insertions between them, always in the same order: the built-in theme names, an example theme
 * name, and the scheme-collection address. Each piece ends or begins mid-sentence exactly where an
 * insertion goes, so the pieces and insertions only read correctly in that order.
 * themeGenerationPromptForPresets collects the insertions from the preset list and hands them to
 * themeGenerationPrompt, which does the joining.
 */
#include "settings/ThemeGenerationPrompt.h"

#include "DesignSystem/TolviPresetThemes.h"

namespace tolvi {

namespace {

// Where terminal and editor schemes are published with their exact values.
const QString terminalSchemeCollection = QStringLiteral("https://gogh-co.github.io/Gogh/");

// Ends with ": " so the joined theme names follow it directly; the trailing space and colon belong
// to the sentence that the names complete.
const char16_t openingPiece[] =
    u"Design a color theme for a Linux desktop app called Tolvi, a clipboard history manager, "
    u"and return it as a single valid JSON object. Nothing else: no Markdown code fences, no "
    u"explanation, no text outside the JSON.\n"
    u"\n"
    u"## What I want for this theme\n"
    u"\n"
    u"[Replace this paragraph with the mood, inspiration or palette you want, for example "
    u"\"a warm autumn theme with burnt orange accents\", \"match the Nord color scheme\" or "
    u"\"something calm and minimal in blues and greys\". You can also leave it as it is.]\n"
    u"\n"
    u"If the paragraph above was left as it is, don't guess what I want: first ask me whether "
    u"you should recreate a specific well-known theme (and which one) or design something new. "
    u"If I leave the choice to you, feel free to riff on a known palette or on a design system "
    u"such as Tailwind or Material Design.\n"
    u"\n"
    u"## Themes Tolvi already has\n"
    u"\n"
    u"Tolvi already includes these built-in themes, so there's no need to recreate one of these: ";

// Starts with ". ", which closes the sentence listing the names, and ends with an opening quote
// mark that the example name fills; closingPieceStart then begins with the matching closing quote.
const char16_t middlePiece[] =
    u". If I want an existing, well-known theme that isn't in that list, like a light version "
    u"of one of the dark-only ones, for example \"";

// Ends with "at " so the collection address is inserted straight after it; closingPieceRest begins
// with the full stop that ends this sentence.
const char16_t closingPieceStart[] =
    u"\", or any other published editor/terminal theme, I'll name it.\n"
    u"\n"
    u"## Getting a named theme's colors right\n"
    u"\n"
    u"When I name an existing theme, use its real published palette, not your own "
    u"interpretation of it. If you can search the web, take the values from the theme's actual "
    u"source: the author's own repository comes before recreations by others. For terminal and "
    u"editor color schemes, look first in the public collection at ";

// The key names and the JSON layout in this piece are plain text for the assistant. They mirror
// the colour fields read from a theme definition (backgroundWindow, accent, categoryLink and the
// rest), so a renamed field needs the same rename here.
const char16_t closingPieceRest[] =
    u". Use the official light and dark variants where both exist. Where only one exists, give "
    u"only that one and don't invent the other: Tolvi hides a theme in the appearance it does "
    u"not cover.\n"
    u"\n"
    u"## Colors that stay fixed no matter what\n"
    u"\n"
    u"Destructive actions (delete, clear history) always use the system's standard red, and "
    u"banners and toasts use fixed severity colors: blue for info, green for success, orange "
    u"for warning and red for error. The palette, and the accent above all, must look balanced "
    u"next to them.\n"
    u"\n"
    u"## Mapping a palette onto Tolvi's UI\n"
    u"\n"
    u"The source palette gives the theme its identity; it is not a one-to-one assignment of its "
    u"colors to keys.\n"
    u"- backgroundWindow, backgroundCard, borderCard and borderPanel form a visible, layered "
    u"hierarchy of surfaces.\n"
    u"- textPrimary and textSecondary stay easy to read against the chosen card and window "
    u"colors.\n"
    u"- accent is used for buttons, links and the selection; it is not the dominant surface "
    u"color unless I ask for that.\n"
    u"- The eight category colors (categoryLink, categoryImage, categoryFile, categoryVideo, "
    u"categoryColor, categoryAudio, categoryEmail, categoryCode) form one coordinated family: "
    u"distinct from each other even when drawn small, visible on the card background, and "
    u"drawn from the palette's own hues.\n"
    u"- Light and dark are two related appearances designed for their own backgrounds, not a "
    u"mechanical inversion of each other.\n"
    u"\n"
    u"## JSON output format\n"
    u"\n"
    u"{\n"
    u"  \"name\": \"Theme Name\",\n"
    u"  \"light\": {\n"
    u"    \"backgroundWindow\": \"#RRGGBB\", \"backgroundCard\": \"#RRGGBB\",\n"
    u"    \"borderCard\": \"#RRGGBB\", \"borderPanel\": \"#RRGGBB\",\n"
    u"    \"textPrimary\": \"#RRGGBB\", \"textSecondary\": \"#RRGGBB\", \"accent\": \"#RRGGBB\",\n"
    u"    \"categoryLink\": \"#RRGGBB\", \"categoryImage\": \"#RRGGBB\", \"categoryFile\": "
    u"\"#RRGGBB\", \"categoryVideo\": \"#RRGGBB\",\n"
    u"    \"categoryColor\": \"#RRGGBB\", \"categoryAudio\": \"#RRGGBB\", \"categoryEmail\": "
    u"\"#RRGGBB\", \"categoryCode\": \"#RRGGBB\"\n"
    u"  },\n"
    u"  \"dark\": { ...same keys... }\n"
    u"}\n"
    u"\n"
    u"## Rules\n"
    u"\n"
    u"- \"name\" is required. Include \"light\", \"dark\" or both, matching the appearances the "
    u"theme really has: a theme given only \"dark\" shows up only in Dark Mode.\n"
    u"- Every color is a hex string, #RRGGBB or #RRGGBBAA.\n"
    u"- Use exactly the key names above. Every key is optional and Tolvi falls back to its own "
    u"default for a key you leave out, but a complete theme sets at least backgroundWindow, "
    u"backgroundCard, textPrimary, textSecondary and accent for each appearance it includes.\n"
    u"- No extra keys, no comments, no explanation inside the JSON.\n"
    u"\n"
    u"Once you know what I want, whether that's from what I already told you or from asking me "
    u"first, your answer should be only the JSON object: nothing else.";

} // namespace

QString themeGenerationPrompt(const QStringList &builtInThemeNames,
                              const QStringList &darkOnlyThemeNames)
{
    // Only the first dark-only name is used. For example, ["Midnight", "Ember"] gives "Midnight
    // Light"; with no dark-only themes, the generic wording is used instead.
    const QString example = darkOnlyThemeNames.isEmpty()
                                ? QStringLiteral("a light version of one of them")
                                : darkOnlyThemeNames.first() + QStringLiteral(" Light");
    // fromUtf16 with no length reads each array up to its terminating null, so the pieces can be
    // edited without keeping a count in step.
    return QString::fromUtf16(openingPiece) + builtInThemeNames.join(QStringLiteral(", ")) +
           QString::fromUtf16(middlePiece) + example + QString::fromUtf16(closingPieceStart) +
           terminalSchemeCollection + QString::fromUtf16(closingPieceRest);
}

QString themeGenerationPromptForPresets()
{
    QStringList names;
    QStringList darkOnly;
    // Names keep the preset order, and that order is the order the prompt lists them in.
    for (const TolviThemeDefinition &theme : TolviPresetThemes::all()) {
        names.append(theme.name);
        // A preset with no light set counts as dark-only. A preset with light but no dark is
        // listed only among the names, never as the example.
        if (!theme.light)
            darkOnly.append(theme.name);
    }
    return themeGenerationPrompt(names, darkOnly);
}

} // namespace tolvi
