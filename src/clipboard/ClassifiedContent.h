#pragma once

#include "models/ClipboardItemKind.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tolvi {

// The application in front when a copy was seen, as far as it is known.
struct FrontmostApp
{
    std::optional<QString> bundleID;
    std::optional<QString> name;
    bool operator==(const FrontmostApp &) const = default;
};

// What the classifier made of a pasteboard: the kind and what belongs to it.
//   image from a file:      imageData = the file's bytes, imageSourceFileName = its name
//   image from data:        imageData = the PNG or TIFF bytes
//   file, video, audio:     fileURLs = the one file URL
//   link from the URL type: text = url = the string as read
//   link from text:         text = as copied, url = the parsed URL's absolute form
//   color, email, code, text: text = as copied, untrimmed
//   a long code or text:    wholeTextUtf8 = the text as copied, in UTF-8; text = only its
//                           beginning (see ClipboardContentClassifier::longTextBytes)
// The source fields are always those of the frontmost application passed in.
struct ClassifiedContent
{
    ClipboardItemKind kind = ClipboardItemKind::text;
    std::optional<QString> text;
    std::optional<QString> url;
    std::optional<QByteArray> wholeTextUtf8;
    std::optional<QByteArray> imageData;
    QList<QUrl> fileURLs;
    std::optional<QString> sourceBundleID;
    std::optional<QString> sourceAppName;
    std::optional<QString> imageSourceFileName;
    bool operator==(const ClassifiedContent &) const = default;
};

} // namespace tolvi
