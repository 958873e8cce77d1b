#pragma once

#include <QString>

namespace tolvi {

// A copied text as the history shows it. A NUL, which ends a text for much of the software a
// copy passes through, is shown as U+FFFD (the replacement character), so the reader sees
// that something is there and sees what follows it. The length stays the same, so positions
// in the shown text are positions in the text.
inline QString shownText(QString text)
{
    text.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    return text;
}

} // namespace tolvi
