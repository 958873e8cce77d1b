#include "clipboard/MediaContent.h"

#include "platform/linux/files/RegularFile.h"

#include <QByteArrayView>

#include <array>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace tolvi::MediaContent {
namespace {

using namespace std::string_view_literals;

// One signature: `magic` at byte `offset`, and, when `second` is set, that at `secondOffset`.
struct Signature
{
    Kind kind;
    std::string_view magic;
    int offset = 0;
    std::string_view second = {};
    int secondOffset = 0;
};

constexpr std::array signatures{
    Signature{Kind::image, "\x89PNG\r\n\x1a\n"sv},
    Signature{Kind::image, "\xff\xd8\xff"sv},
    Signature{Kind::image, "GIF87a"sv},
    Signature{Kind::image, "GIF89a"sv},
    Signature{Kind::image, "BM"sv},
    Signature{Kind::image, "II*\0"sv},
    Signature{Kind::image, "MM\0*"sv},
    Signature{Kind::image, "RIFF"sv, 0, "WEBP"sv, 8},
    Signature{Kind::video, "\x1a\x45\xdf\xa3"sv}, // Matroska, WebM
    Signature{Kind::video, "RIFF"sv, 0, "AVI "sv, 8},
    Signature{Kind::video, "moov"sv, 4}, // QuickTime without a type box
    Signature{Kind::video, "mdat"sv, 4},
    Signature{Kind::video, "wide"sv, 4},
    Signature{Kind::video, "free"sv, 4},
    Signature{Kind::video, "skip"sv, 4},
    Signature{Kind::video, "pnot"sv, 4},
    Signature{Kind::audio, "ID3"sv}, // MP3 with its tag
    Signature{Kind::audio, "RIFF"sv, 0, "WAVE"sv, 8},
    Signature{Kind::audio, "FORM"sv, 0, "AIFF"sv, 8},
    Signature{Kind::audio, "FORM"sv, 0, "AIFC"sv, 8},
    Signature{Kind::audio, "fLaC"sv},
    Signature{Kind::audio, "caff"sv},
    Signature{Kind::audio, "OggS"sv},    // Ogg Vorbis, Opus, FLAC in Ogg
    Signature{Kind::audio, "ftyp"sv, 4}, // MPEG-4 audio (M4A)
};

// The brands of an ISO media file ("ftyp" at byte 4, the brand after it) that make it a
// HEIF picture; every other brand is a video.
constexpr std::array heifBrands{"heic"sv, "heix"sv, "hevc"sv, "hevx"sv, "heim"sv, "heis"sv,
                                "hevm"sv, "hevs"sv, "mif1"sv, "msf1"sv, "avif"sv};

bool has(const QByteArray &bytes, std::string_view magic, int offset)
{
    return bytes.size() >= offset + qsizetype(magic.size()) &&
           QByteArrayView(bytes).sliced(offset, qsizetype(magic.size())) ==
               QByteArrayView(magic.data(), qsizetype(magic.size()));
}

// An ISO media file (MP4, QuickTime, M4A, HEIF): "ftyp" and its brand.
std::optional<std::string_view> isoBrand(const QByteArray &bytes)
{
    if (!has(bytes, "ftyp"sv, 4) || bytes.size() < 12)
        return std::nullopt;
    return std::string_view(bytes.constData() + 8, 4);
}

bool isHeifBrand(std::string_view brand)
{
    for (const std::string_view heif : heifBrands)
        if (brand == heif)
            return true;
    return false;
}

// An MPEG audio frame (MP3 without a tag) or an AAC stream in ADTS frames: eleven set bits.
bool startsWithAudioFrame(const QByteArray &bytes)
{
    return bytes.size() >= 2 && uchar(bytes[0]) == 0xff && (uchar(bytes[1]) & 0xe0) == 0xe0;
}

} // namespace

bool hasSignature(Kind kind, const QByteArray &start)
{
    if (const std::optional<std::string_view> brand = isoBrand(start)) {
        if (isHeifBrand(*brand))
            return kind == Kind::image;
        return kind == Kind::video || kind == Kind::audio;
    }
    if (kind == Kind::audio && startsWithAudioFrame(start))
        return true;
    for (const Signature &signature : signatures) {
        if (signature.kind == kind && has(start, signature.magic, signature.offset) &&
            (signature.second.empty() || has(start, signature.second, signature.secondOffset)))
            return true;
    }
    return false;
}

std::optional<QByteArray> startOfSolidFile(const QString &path)
{
    const RegularFile::Descriptor file = RegularFile::open(path);
    struct stat info;
    if (!file.isValid() || ::fstat(file.get(), &info) != 0)
        return std::nullopt;
    // The first hole of a file without holes is its end. A file system that cannot tell
    // holes answers so too.
    const off_t hole = ::lseek(file.get(), 0, SEEK_HOLE);
    if (hole >= 0 && hole < info.st_size)
        return std::nullopt;
    QByteArray start(signatureLength, '\0');
    const ssize_t read = ::pread(file.get(), start.data(), size_t(start.size()), 0);
    if (read < 0)
        return std::nullopt;
    start.truncate(qsizetype(read));
    return start;
}

bool holds(Kind kind, const QString &path)
{
    const std::optional<QByteArray> start = startOfSolidFile(path);
    return start && hasSignature(kind, *start);
}

} // namespace tolvi::MediaContent
