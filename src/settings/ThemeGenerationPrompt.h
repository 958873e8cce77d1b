#pragma once

#include <QString>
#include <QStringList>

namespace tolvi {

// The text that "Copy Prompt" puts on the clipboard: a request to a language-model assistant
// for one theme in the import format. The user pastes it into the assistant, adds a sentence
// about the look they want, and pastes the JSON answer back into the import window.
//
// Fixed apart from two insertions: the built-in theme names, joined by ", " in the order
// given, and an example of a theme one could ask for, the first dark-only built-in followed
// by " Light" (or a general wording when there is none).
QString themeGenerationPrompt(const QStringList &builtInThemeNames,
                              const QStringList &darkOnlyThemeNames);

// The prompt for the built-in themes of this build.
QString themeGenerationPromptForPresets();

} // namespace tolvi
