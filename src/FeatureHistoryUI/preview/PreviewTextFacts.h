#pragma once

#include <QString>

#include <optional>

namespace tolvi {

// What the preview shows about a text besides the text: whether it reads as code (monospaced
// type), and its counts of user-perceived characters and words.
struct PreviewTextFacts
{
    bool looksLikeCode = false;
    qsizetype characters = 0;
    qsizetype words = 0;

    friend bool operator==(const PreviewTextFacts &, const PreviewTextFacts &) = default;
};

// The number of user-perceived characters (extended grapheme clusters). Texts made only of
// code points below U+0300, where no character combines with the next one but CR with LF,
// are counted without the boundary finder.
qsizetype graphemeCount(const QString &text);

// All three facts; costs a few milliseconds per megabyte, so the pane works them out away
// from the GUI thread for large texts.
PreviewTextFacts computePreviewTextFacts(const QString &text);

} // namespace tolvi
