#include "clipboard/MediaPath.h"

#include <QUrl>

namespace tolvi {

QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

QString hostOrWhole(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return text;
    // The host as the text writes it: QUrl's host is lower-cased, and a non-ASCII one may
    // come back in another form. The authority follows "//" and ends at the path, query or
    // fragment; the host within it follows any user information and precedes any port.
    const qsizetype slashes = text.indexOf(QLatin1String("//"));
    if (slashes < 0)
        return url.host();
    const qsizetype begin = slashes + 2;
    qsizetype end = begin;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
        ++end;
    QStringView host = QStringView(text).sliced(begin, end - begin);
    host = host.sliced(host.lastIndexOf(u'@') + 1);
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        host = close > 0 ? host.sliced(1, close - 1) : QStringView();
    } else if (const qsizetype colon = host.lastIndexOf(u':'); colon >= 0) {
        host = host.first(colon);
    }
    return host.isEmpty() ? url.host() : host.toString();
}

} // namespace tolvi
