#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tolvi {

// A newer version of the program, as the signed update feed describes it.
struct UpdateOffer
{
    QString version;     // "1.2.0": what the menu and the update window show
    QString build;       // may be empty
    QUrl downloadURL;    // HTTPS; may be empty when only a release page is offered
    QByteArray sha256;   // the download's SHA-256, 32 bytes, when there is a download
    qint64 size = 0;     // the download's exact size in bytes
    QUrl releasePageURL; // HTTPS; may be empty
    QString notes;       // plain text

    bool operator==(const UpdateOffer &) const = default;
};

// The update feed: a small JSON object served over HTTPS, with a detached Ed25519 signature
// over its exact bytes served beside it (the feed's address with ".sig" appended, holding the
// 64 signature bytes in Base64). Nothing in a feed is believed before its signature checks
// out against the public key built into the program.
//
//   {"version": "1.2.0", "build": "57", "url": "https://…/tolvi-1.2.0.tar.gz",
//    "sha256": "<64 hex digits>", "size": 12345678,
//    "releasePage": "https://…", "notes": "…"}
namespace UpdateFeed {

// Feeds and signatures larger than this are refused unread.
inline constexpr qint64 maxFeedBytes = 64 * 1024;
inline constexpr qint64 maxSignatureBytes = 1024;
// No download is accepted beyond this, whatever a feed says.
inline constexpr qint64 maxDownloadBytes = 512LL * 1024 * 1024;

struct Verdict
{
    enum class Status { newer, notNewer, invalid };
    Status status = Status::invalid;
    std::optional<UpdateOffer> offer; // set for `newer` only
    QString problem;                  // why a feed is invalid, for the log
};

// Checks the signature, then the fields, then the version against `currentVersion`.
// `publicKey` is the raw 32-byte key; `signature` is the signature file's content.
Verdict evaluate(const QByteArray &feed, const QByteArray &signature, const QByteArray &publicKey,
                 const QString &currentVersion);

// Whether the detached Ed25519 signature (64 raw bytes) signs exactly `message`.
bool verifySignature(const QByteArray &message, const QByteArray &signature,
                     const QByteArray &publicKey);

// Dotted version numbers compared part by part as numbers ("1.10" > "1.9"; missing parts
// are 0). Negative, zero or positive like strcmp; none when either is not such a version.
std::optional<int> compareVersions(const QString &a, const QString &b);

// The public key built into the program (raw 32 bytes); empty when the build has none.
QByteArray builtInPublicKey();

} // namespace UpdateFeed
} // namespace tolvi
