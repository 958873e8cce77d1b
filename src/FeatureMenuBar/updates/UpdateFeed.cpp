/*
 * Judges a downloaded update feed. The signature, an Ed25519 detached signature in base64, is
 * checked over the exact feed bytes with libsodium before any of them are parsed; then the JSON
 * fields are checked and the feed's version is compared with the running one. The result is an
 * invalid verdict with a reason, `notNewer`, or `newer` with the offer. Versions are compared as
 * dot-separated numbers, with missing parts counting as zero. `builtInPublicKey` decodes the key
 * stored in the build from hex.
 */
#include "FeatureMenuBar/updates/UpdateFeed.h"

#include "system/BuildInfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

#include <sodium.h>

namespace tolvi::UpdateFeed {

namespace {

Verdict invalid(const QString &problem)
{
    return {Verdict::Status::invalid, std::nullopt, problem};
}

bool sodiumReady()
{
    // Initialised once and the result kept; `sodium_init` returns a negative value only on
    // failure, and 1 when already initialised.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<QList<qint64>> versionParts(const QString &version)
{
    // One to four parts of at most nine digits, so each part fits a qint64: "1.2.3" passes, "v1.2"
    // and "1.2-beta" do not.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    if (!shape.match(version).hasMatch())
        return std::nullopt;
    QList<qint64> parts;
    for (const QString &part : version.split(QLatin1Char('.')))
        parts.append(part.toLongLong());
    return parts;
}

// An absolute https address with a host, or none. An empty text is "no address".
std::optional<QUrl> httpsURL(const QJsonValue &value, QString &problem, const char *field)
{
    // A missing or null field means no address, which is not an error.
    if (value.isUndefined() || value.isNull())
        return QUrl();
    if (!value.isString()) {
        problem = QStringLiteral("\"%1\" is not text").arg(QLatin1String(field));
        return std::nullopt;
    }
    if (value.toString().isEmpty())
        return QUrl();
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        problem = QStringLiteral("\"%1\" is not an https address").arg(QLatin1String(field));
        return std::nullopt;
    }
    return url;
}

} // namespace

bool verifySignature(const QByteArray &message, const QByteArray &signature,
                     const QByteArray &publicKey)
{
    // A detached Ed25519 signature is 64 bytes and a public key 32; any other size fails without
    // calling libsodium.
    if (!sodiumReady() || signature.size() != crypto_sign_BYTES ||
        publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(message.constData()),
               static_cast<unsigned long long>(message.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

std::optional<int> compareVersions(const QString &a, const QString &b)
{
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    if (!left || !right)
        return std::nullopt;
    // Shorter versions count missing parts as zero: "1.2" equals "1.2.0", and "1.10" is newer than
    // "1.9" because 10 > 9 numerically.
    for (qsizetype i = 0; i < std::max(left->size(), right->size()); ++i) {
        const qint64 l = left->value(i, 0);
        const qint64 r = right->value(i, 0);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

Verdict evaluate(const QByteArray &feed, const QByteArray &signature, const QByteArray &publicKey,
                 const QString &currentVersion)
{
    // Checked first, so an oversized feed is never hashed or parsed.
    if (feed.size() > maxFeedBytes)
        return invalid(QStringLiteral("the feed is too large"));
    // Surrounding whitespace, such as a trailing newline, is stripped; invalid base64 decodes to
    // an empty array, which then fails the size check.
    const QByteArray rawSignature = QByteArray::fromBase64(
        signature.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!verifySignature(feed, rawSignature, publicKey))
        return invalid(QStringLiteral("the feed's signature does not verify"));

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return invalid(QStringLiteral("the feed is not a JSON object"));
    const QJsonObject object = document.object();

    UpdateOffer offer;
    if (!object.value(QLatin1String("version")).isString())
        return invalid(QStringLiteral("the feed has no version"));
    offer.version = object.value(QLatin1String("version")).toString();
    // Also invalid when the running version itself is not in version form.
    const std::optional<int> order = compareVersions(offer.version, currentVersion);
    if (!order)
        return invalid(QStringLiteral("the feed's version is not a version number"));

    const QJsonValue build = object.value(QLatin1String("build"));
    // A numeric build such as 1234 is kept as the text "1234".
    if (build.isString())
        offer.build = build.toString();
    else if (build.isDouble())
        offer.build = QString::number(build.toInteger());
    else if (!build.isUndefined() && !build.isNull())
        return invalid(QStringLiteral("\"build\" is neither text nor a number"));

    QString problem;
    // Both calls write to the same `problem`; if both fail, the second message is the one
    // reported.
    const auto download = httpsURL(object.value(QLatin1String("url")), problem, "url");
    const auto page = httpsURL(object.value(QLatin1String("releasePage")), problem, "releasePage");
    if (!download || !page)
        return invalid(problem);
    offer.downloadURL = *download;
    offer.releasePageURL = *page;
    // At least one of the two addresses must be present.
    if (offer.downloadURL.isEmpty() && offer.releasePageURL.isEmpty())
        return invalid(QStringLiteral("the feed offers neither a download nor a release page"));

    if (!offer.downloadURL.isEmpty()) {
        static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
        const QString digest = object.value(QLatin1String("sha256")).toString();
        if (!hex.match(digest).hasMatch())
            return invalid(QStringLiteral("the download has no SHA-256"));
        // 64 hex digits give the 32 raw bytes that `download` expects.
        offer.sha256 = QByteArray::fromHex(digest.toLatin1());
        const QJsonValue size = object.value(QLatin1String("size"));
        // Whole numbers only: 1.5 fails because its integer value 1 differs from it.
        if (!size.isDouble() || size.toDouble() != double(size.toInteger()) ||
            size.toInteger() <= 0 || size.toInteger() > maxDownloadBytes)
            return invalid(QStringLiteral("the download's size is missing or out of range"));
        offer.size = size.toInteger();
    }
    const QJsonValue notes = object.value(QLatin1String("notes"));
    if (notes.isString())
        offer.notes = notes.toString();

    // The feed must be fully valid even when it offers nothing newer; for an equal or older
    // version the offer is dropped.
    if (*order <= 0)
        return {Verdict::Status::notNewer, std::nullopt, {}};
    return {Verdict::Status::newer, offer, {}};
}

QByteArray builtInPublicKey()
{
    // Checked without a regular expression: this runs at every start, and the pattern
    // engine would be loaded and compiled for it alone.
    const QString hex = BuildInfo::updatePublicKeyHex();
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // Anything other than exactly 64 hex digits yields an empty key, which `check` treats as "not
    // available for this build".
    if (hex.size() != 64 || !std::all_of(hex.begin(), hex.end(), isHexDigit))
        return {};
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace tolvi::UpdateFeed
