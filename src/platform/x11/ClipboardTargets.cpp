/*
 * Translates between X11 clipboard targets and the engine's pasteboard types in both directions.
 * The parse functions turn bytes another client offered as text/uri-list, text/x-moz-url or
 * x-special/gnome-copied-files into file URLs and links, and each one passes its lines through
 * addEntry, so every format applies the same rule for a valid entry. forItems and forFiles go the
 * other way. From what the program writes, they build both the targets offered to other clients
 * and the snapshot answered locally, so the two views of one write agree.
 */
#include "platform/x11/ClipboardTargets.h"

#include "platform/x11/X11Pasteboard.h"

#include <array>

namespace tolvi::ClipboardTargets {

namespace {

// The image targets and the engine type each stands for, both ways.
struct ImageMapping
{
    const char *mime;
    const QString &type;
};
// forItems searches this table; a type that is not listed is offered under its own engine name.
const std::array<ImageMapping, 4> imageTable{{
    {"image/png", PasteboardType::png},
    {"image/tiff", PasteboardType::tiff},
    {"image/jpeg", PasteboardType::jpeg},
    {"image/heic", PasteboardType::heic},
}};

// Blanks, line ends and NUL bytes around a line: some file managers end the list with the
// NUL of a C string, which is no part of the last path.
QByteArrayView trimmedLine(QByteArrayView line)
{
    // The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return,
    // so the CR of a CRLF line is removed here as well.
    const auto isPadding = [](char c) { return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!line.isEmpty() && isPadding(line.front()))
        line = line.sliced(1);
    while (!line.isEmpty() && isPadding(line.back()))
        line.chop(1);
    return line;
}

void addEntry(UriList &list, const QByteArray &rawLine)
{
    const QByteArray line = trimmedLine(rawLine).toByteArray();
    // A NUL inside names no file or address that exists.
    if (line.isEmpty() || line.startsWith('#') || line.contains('\0'))
        return;
    const QString text = QString::fromUtf8(line);
    const QUrl url(text);
    // Text without a scheme, such as a bare path, is dropped. A file: URL goes to files, and any
    // other scheme goes to links.
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    if (url.isLocalFile())
        list.files.append(url);
    else
        list.links.append(text); // as listed: the history keeps links as they were copied
}

void addType(QStringList &types, const QString &type)
{
    if (!types.contains(type))
        types.append(type);
}

void offerText(OwnContent &content, const QByteArray &utf8)
{
    // Clients ask by any of these names; STRING is Latin-1 for the oldest of them.
    for (const char *name : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"})
        content.targets.push_back({name, name, utf8});
    content.targets.push_back({"STRING", "STRING", QString::fromUtf8(utf8).toLatin1()});
}

} // namespace

UriList parseUriList(const QByteArray &bytes)
{
    UriList list;
    for (const QByteArray &line : bytes.split('\n'))
        addEntry(list, line);
    return list;
}

UriList parseMozUrl(const QByteArray &bytes)
{
    QString text;
    // UTF-16 is assumed only for an even length whose second byte is NUL, as with an ASCII first
    // character, or which starts with the bytes FF FE. For example, "h\0t\0" decodes as UTF-16.
    const bool utf16 = bytes.size() >= 2 && bytes.size() % 2 == 0 &&
                       (bytes.at(1) == '\0' || bytes.startsWith("\xff\xfe"));
    if (utf16)
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                  bytes.size() / 2);
    else
        text = QString::fromUtf8(bytes);
    // Drops a leading byte-order mark if the decoding kept one, so it does not end up inside the
    // URL.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    UriList list;
    // Only the first line holds the URL, and the title after it is ignored. Stray NULs are removed
    // before the text is re-encoded as UTF-8 for addEntry.
    addEntry(list, text.section(QLatin1Char('\n'), 0, 0).remove(QChar(0)).toUtf8());
    return list;
}

QList<QUrl> parseGnomeCopiedFiles(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty())
        return {};
    // The first line is the verb, "copy" or "cut", and which one it is is not checked.
    lines.removeFirst();
    UriList list;
    for (const QByteArray &line : lines)
        addEntry(list, line);
    // Non-file addresses in this list are discarded.
    return list.files;
}

SnapshotText receivedText(QByteArray bytes, bool latin1)
{
    // Only one trailing NUL is removed.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return SnapshotText{std::move(bytes), latin1};
}

OwnContent forItems(const std::vector<Pasteboard::Item> &items)
{
    OwnContent content;
    ClipboardSnapshot &s = content.snapshot;
    QList<QByteArray> links;
    QList<QUrl> files;
    std::optional<QByteArray> text;
    for (const Pasteboard::Item &item : items) {
        if (item.type == PasteboardType::string) {
            // When several string items arrive, the last one wins.
            text = item.bytes;
        } else if (item.type == PasteboardType::url) {
            links.append(item.bytes);
        } else if (item.type == PasteboardType::fileUrl) {
            files.append(QUrl(QString::fromUtf8(item.bytes)));
        } else if (item.type == PasteboardType::concealed) {
            // A concealed copy offers the password-manager hint with a fixed payload, and its own
            // bytes are never offered.
            content.targets.push_back(
                {X11Pasteboard::passwordManagerHint, X11Pasteboard::passwordManagerHint, "secret"});
            addType(s.types, item.type);
        } else {
            // A known image type is offered under its MIME name, for example PasteboardType::png
            // as "image/png".
            QByteArray name = item.type.toUtf8();
            for (const ImageMapping &mapping : imageTable)
                if (mapping.type == item.type)
                    name = mapping.mime;
            content.targets.push_back({name, name, item.bytes});
            s.data.emplace_back(item.type, item.bytes);
            addType(s.types, item.type);
        }
    }
    // Files come before links, and every line ends in CRLF.
    if (!links.isEmpty() || !files.isEmpty()) {
        QByteArray list;
        for (const QUrl &file : std::as_const(files))
            list += file.toEncoded() + "\r\n";
        for (const QByteArray &link : std::as_const(links))
            list += link + "\r\n";
        content.targets.push_back({"text/uri-list", "text/uri-list", list});
        // The first link, or the first file when there are no links, stands for the whole set in
        // text/x-moz-url and as fallback text.
        const QString first = !links.isEmpty() ? QString::fromUtf8(links.first())
                                               : files.first().toString(QUrl::FullyEncoded);
        // Browsers read a link from this target, in UTF-16.
        content.targets.push_back(
            {"text/x-moz-url", "text/x-moz-url",
             QByteArray(reinterpret_cast<const char *>(first.utf16()), first.size() * 2)});
        s.files = files;
        // A link is recorded only for exactly one link and no files. Two links still give a
        // uri-list but no link.
        if (files.isEmpty() && links.size() == 1)
            s.link = QString::fromUtf8(links.first());
        // Programs that paste only text get the address as text.
        if (!text)
            text = first.toUtf8();
    }
    if (text) {
        offerText(content, *text);
        s.text = SnapshotText{*text, false};
        addType(s.types, PasteboardType::string);
    }
    // Files take precedence; url is listed only when a single link was recorded.
    if (!s.files.isEmpty())
        addType(s.types, PasteboardType::fileUrl);
    else if (s.link)
        addType(s.types, PasteboardType::url);
    return content;
}

OwnContent forFiles(const QList<QUrl> &urls)
{
    OwnContent content;
    QByteArray list;
    // The list starts with the verb, followed by one URL per line and no trailing newline.
    QByteArray copied("copy");
    for (const QUrl &url : urls) {
        list += url.toEncoded() + "\r\n";
        copied += '\n' + url.toEncoded();
    }
    content.targets.push_back({"text/uri-list", "text/uri-list", list});
    // File managers paste files only from their own list.
    content.targets.push_back(
        {"x-special/gnome-copied-files", "x-special/gnome-copied-files", copied});
    content.snapshot.files = urls;
    // An empty list still offers both targets but lists no type.
    if (!urls.isEmpty())
        content.snapshot.types.append(PasteboardType::fileUrl);
    return content;
}

} // namespace tolvi::ClipboardTargets
