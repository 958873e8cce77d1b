#pragma once

#include "platform/x11/X11FrontWindow.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace tolvi {

// One content of the CLIPBOARD selection, read once and never changed afterwards: what the
// engine's pasteboard answers until the next change. Only what the classifier uses is
// read; a concealed copy carries its types and nothing else.
// A text as it came: its bytes, decoded when it is read. A large copy stays held once, in
// its own encoding (UTF-8 takes half of what UTF-16 takes for most text), for as long as it
// is the current content; the decoded text lives only while the reader keeps it.
struct SnapshotText
{
    QByteArray bytes;    // without the terminating NUL some owners send
    bool latin1 = false; // STRING is Latin-1, every other text target UTF-8

    QString decoded() const
    {
        return latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    }
};

struct ClipboardSnapshot
{
    qint64 changeCount = 0;
    // Under the engine's type names, in the order the owner offered them.
    QStringList types;
    std::optional<SnapshotText> text;
    // One web address, exactly as the owner listed it (without surrounding white space).
    std::optional<QString> link;
    QList<QUrl> files;
    // Raw bytes by engine type name (images; anything else we wrote ourselves).
    std::vector<std::pair<QString, QByteArray>> data;
    // The window in front when the owner took the clipboard. Only copies of other clients
    // carry it; `sourceKnown` tells "no window was in front" from "not looked at".
    bool sourceKnown = false;
    std::optional<WindowFacts> source;
};

} // namespace tolvi
