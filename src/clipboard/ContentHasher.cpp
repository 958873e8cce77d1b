/*
 * Hex digest of SHA-256, over raw bytes or over a text's UTF-8 form, as a QString.
 */
#include "clipboard/ContentHasher.h"

#include <QCryptographicHash>

namespace tolvi::ContentHasher {

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString sha256(const QString &text)
{
    return sha256(text.toUtf8());
}

} // namespace tolvi::ContentHasher
