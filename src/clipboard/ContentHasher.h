#pragma once

#include <QByteArray>
#include <QString>

namespace tolvi {

// The de-duplication key of every history item: SHA-256 as 64 lower-case hex digits.
namespace ContentHasher {

QString sha256(const QByteArray &bytes);
// Over the text's UTF-8 bytes.
QString sha256(const QString &text);

} // namespace ContentHasher
} // namespace tolvi
