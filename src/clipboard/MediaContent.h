#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolvi {

// What a copied file named like a picture, a video or a sound really holds, told from its
// first bytes before anything else is read: a file's name is whatever its maker chose, and
// a text file called notes.png or an empty 900 MB file called film.mp4 must not be kept as
// media. Stateless; safe on any thread.
namespace MediaContent {

enum class Kind { image, video, audio };

// The bytes at the start of a file, enough for every signature below.
constexpr int signatureLength = 16;

// Whether `start` (the first bytes of a file) is the signature of a format of `kind` that
// the history stores: PNG, JPEG, GIF, BMP, TIFF, WebP and HEIC/HEIF pictures; MP4/QuickTime,
// Matroska/WebM and AVI videos; MP3, WAV, AAC, MPEG-4 audio, AIFF, FLAC, CAF and Ogg sounds.
bool hasSignature(Kind kind, const QByteArray &start);

// The first signatureLength bytes of the regular file at `path` when it has no holes: a
// sparse file holds nothing real where its holes are (a file made with truncate, or cut off
// while being downloaded). None for a file that is sparse, not regular or unreadable.
std::optional<QByteArray> startOfSolidFile(const QString &path);

// Whether the file at `path` holds media of `kind`: solid, with the right signature.
bool holds(Kind kind, const QString &path);

} // namespace MediaContent
} // namespace tolvi
