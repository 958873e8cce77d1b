#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tolvi::HeifDecoder {

// Whether libheif recognises the bytes as a HEIF image it can decode.
bool canDecode(const QByteArray &bytes);

// The primary image through libheif, with the stored rotation and mirroring applied; none
// when the bytes do not decode or the pixels would take more than allocationLimitBytes.
std::optional<QImage> decode(const QByteArray &bytes, qint64 allocationLimitBytes);

} // namespace tolvi::HeifDecoder
