#pragma once

#include "platform/Pasteboard.h"
#include "platform/x11/ClipboardSnapshot.h"
#include "platform/x11/X11ClipboardConnection.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace tolvi::ClipboardTargets {

// The entries of a URI list: local files as URLs, other addresses exactly as listed.
struct UriList
{
    QList<QUrl> files;
    QStringList links;
};

// text/uri-list (RFC 2483): one URL a line, CRLF or LF, '#' starts a comment.
UriList parseUriList(const QByteArray &bytes);
// text/x-moz-url: the URL, a line feed, the title; UTF-16 from browsers, else UTF-8.
UriList parseMozUrl(const QByteArray &bytes);
// x-special/gnome-copied-files: "copy" or "cut", then the URLs, one a line.
QList<QUrl> parseGnomeCopiedFiles(const QByteArray &bytes);
// Text as the owner sent it, without the C terminator some owners add, kept in its bytes.
// STRING is Latin-1 (`latin1`), every other text target UTF-8.
SnapshotText receivedText(QByteArray bytes, bool latin1);

// What we offer for a write of these representations, and what we then answer ourselves.
struct OwnContent
{
    std::vector<OfferedTarget> targets;
    ClipboardSnapshot snapshot;
};
OwnContent forItems(const std::vector<Pasteboard::Item> &items);
// Files as file managers paste them.
OwnContent forFiles(const QList<QUrl> &urls);

} // namespace tolvi::ClipboardTargets
