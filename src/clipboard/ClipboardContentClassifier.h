#pragma once

#include "clipboard/ClassifiedContent.h"
#include "models/ClipboardFormatting.h"

#include <QSet>

#include <optional>

namespace tolvi {

class PasteboardReading;

// Decides what a pasteboard holds: one file (image, video, audio or other file), else
// image data, else a URL, else text (link, colour, e-mail address, code or plain text).
// Stateless; reads only through PasteboardReading, in the order pasteboardReadOrder
// publishes (src/platform/Pasteboard.h), which the display's reader follows too.
class ClipboardContentClassifier
{
public:
    // The largest image file that is read: an uncompressed 8K screenshot fits. A larger file
    // named like an image becomes a file item.
    static constexpr qint64 maximumImageFileSize = 160 * 1024 * 1024;
    // A text of more UTF-8 bytes than this, held by the pasteboard in UTF-8, is kept in that
    // form (ClassifiedContent::wholeTextUtf8): only its beginning, up to this many bytes
    // after its leading white space, is decoded, and its kind is judged on that. A text
    // whose trimmed form fits in the beginning, or that could be a link, is read whole.
    // The beginning is what the code test reads of any text (ClipboardFormatting::
    // codeTestSpan), so the kind is the one the whole text would get.
    static constexpr qsizetype longTextBytes = ClipboardFormatting::codeTestBytes;

    static const QSet<QString> &imageFileExtensions();
    static const QSet<QString> &videoFileExtensions();
    static const QSet<QString> &audioFileExtensions();
    static const QSet<QString> &imagePasteboardTypes();
    static const QSet<QString> &linkSchemes();
    // The schemes of a URL offered as a URL (a URI list's one web address) that make a link:
    // web pages, FTP and mail addresses.
    static const QSet<QString> &urlTypeLinkSchemes();

    // None when the pasteboard holds nothing the history records. Once any file URL is
    // offered the file reading is final: several files give none, even beside text.
    std::optional<ClassifiedContent> classify(const PasteboardReading &pasteboard,
                                              const FrontmostApp &frontmostApp) const;

    // The URL that a copied text stands for, when it is a link: trimmed, without a space
    // or line feed, parsed with a scheme among linkSchemes (any case).
    static std::optional<QUrl> linkURL(const QString &text);

private:
    // What one step of the read order found: whether its type is there, and the content it
    // makes of it, if any.
    struct Look
    {
        bool isThere = false;
        std::optional<ClassifiedContent> content;
    };
    static Look lookAt(const QString &type, const PasteboardReading &pasteboard);
    static std::optional<ClassifiedContent> classifyText(const PasteboardReading &pasteboard);
};

} // namespace tolvi
