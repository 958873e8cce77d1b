/*
 * Works out the facts shown for a text: whether it looks like code, how many graphemes it has and
 * how many words.
 */
#include "FeatureHistoryUI/preview/PreviewTextFacts.h"

#include "models/ClipboardFormatting.h"

#include <QTextBoundaryFinder>

namespace tolvi {

qsizetype graphemeCount(const QString &text)
{
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype crlf = 0;
    bool simple = true;
    // Fast path: while every UTF-16 unit is below 0x300, each unit counts as one grapheme and a CR
    // followed by LF counts once. For example, "a\r\nb" has 4 units and 1 pair, which gives 3. An
    // empty text gives 0.
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 0x300) {
            simple = false;
            break;
        }
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++crlf;
    }
    if (simple)
        return size - crlf;
    // Any unit at or above 0x300 stops the scan, and the whole text is counted by grapheme
    // boundaries instead.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

PreviewTextFacts computePreviewTextFacts(const QString &text)
{
    return {ClipboardFormatting::looksLikeCode(text), graphemeCount(text),
            ClipboardFormatting::wordCount(text)};
}

} // namespace tolvi
