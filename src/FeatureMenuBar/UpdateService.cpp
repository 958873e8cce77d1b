/*
 * Checks a signed update feed over HTTPS and downloads the file it offers, accepting the file only
 * when its size and SHA-256 match the offer. `fetch` reads one bounded body. `check` chains two
 * fetches, first the feed and then the same address with ".sig" added to its path, and passes both
 * to `UpdateFeed::evaluate`, whose verdict becomes a `CheckResult`. `download` streams the reply
 * into a `QSaveFile` while hashing it, and commits the file only after the final checks pass. A
 * single request is in flight at a time: `fetch`, `download` and `cancel` each bump
 * `m_generation`, and a callback whose captured generation is stale is dropped, so a new request
 * silences the one before it. Requests refused before any network work still answer on a later
 * event-loop turn.
 */
#include "FeatureMenuBar/UpdateService.h"

#include "system/BuildInfo.h"
#include "system/TolviLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

namespace tolvi {

namespace {

// The service name every log line from this file is tagged with.
const QString service = QStringLiteral("UpdateService");

void logWarning(const QString &message)
{
    // The message is already built; the lambda only hands it to the log in the callable form the
    // log takes.
    TolviLog::warning([&] { return message; }, service, LogCategories::appLifecycle);
}

// The file name the download is kept under: the last part of its address when that is a
// plain name, else one made from the version. Never hidden, never a path.
QString downloadFileName(const UpdateOffer &offer)
{
    // The first character must be a letter or digit, so the name can't start with a dot or be
    // empty, and no slash is allowed, so it can't be a path; at most 128 characters. For example,
    // ".../tolvi-1.4.tar.gz" keeps "tolvi-1.4.tar.gz", while an address ending in "/" yields an
    // empty name and falls through.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,127}$"));
    const QString name = QFileInfo(offer.downloadURL.path()).fileName();
    if (plain.match(name).hasMatch())
        return name;
    // When the offer came through `UpdateFeed::evaluate`, its version holds only digits and dots,
    // so this fallback name is also plain.
    return QStringLiteral("tolvi-%1.download").arg(offer.version);
}

} // namespace

UpdateService::Configuration UpdateService::Configuration::forBuild()
{
    Configuration configuration;
    const QString feed = BuildInfo::updateFeedURL();
    // An empty build setting gives an empty QUrl instead of parsing "" into an address.
    configuration.feedURL = feed.isEmpty() ? QUrl() : QUrl(feed);
    // Empty when the build's key is malformed; `check` then reports the update as not available
    // for this build.
    configuration.publicKey = UpdateFeed::builtInPublicKey();
    configuration.currentVersion = BuildInfo::version();
    // Qt's generic cache folder, for example ~/.cache on Linux, so the download lands in
    // ~/.cache/Tolvi/updates.
    configuration.downloadFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/Tolvi/updates");
    return configuration;
}

UpdateService::UpdateService(Configuration configuration, QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
}

// Cancelling bumps the generation, so no pending callback reaches `done` after the service is
// gone.
UpdateService::~UpdateService() { cancel(); }

QNetworkAccessManager &UpdateService::network()
{
    // Made on first use and owned by this object through Qt's parent. The policy refuses redirects
    // from https to http, and HSTS makes hosts that announced it stay on https.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        m_network->setStrictTransportSecurityEnabled(true);
    }
    return *m_network;
}

void UpdateService::cancel()
{
    // The bump comes before the abort: aborting can emit `finished` at once, and that handler must
    // already see a stale generation and stay silent.
    ++m_generation;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // Cleared before aborting so the reply's own finish handler finds it no longer current and
        // does not clear it a second time.
        m_reply.clear();
        reply->abort();
        reply->deleteLater();
    }
}

// `cap` bounds the body in bytes; `done` gets the body, or nullopt with a reason, and only if no
// newer request has started meanwhile.
void UpdateService::fetch(const QUrl &url, qint64 cap, Body done)
{
    cancel();
    const quint64 generation = m_generation;
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        // Never fall back to plain HTTP: the answer comes on the next turn, like any other.
        QMetaObject::invokeMethod(this, [this, generation, done] {
            if (generation == m_generation)
                done(std::nullopt, QStringLiteral("not an https address"));
        }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Each redirect is also subject to the no-downgrade policy set above; a sixth redirect fails
    // the request.
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(m_configuration.timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Tolvi/") + m_configuration.currentVersion);
    if (m_configuration.tls)
        request.setSslConfiguration(*m_configuration.tls);
    QNetworkReply *reply = network().get(request);
    ++m_requestCount;
    m_reply = reply;
    // Shared by both handlers. `finished` stops a second completion: an oversize chunk finishes in
    // `readyRead` and then aborts, and the abort emits `finished` as well.
    auto body = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    auto finish = [this, reply, generation, done, finished](std::optional<QByteArray> result,
                                                            const QString &problem) {
        if (*finished)
            return;
        *finished = true;
        if (m_reply == reply)
            m_reply.clear();
        reply->deleteLater();
        if (generation == m_generation)
            done(std::move(result), problem);
    };
    connect(reply, &QNetworkReply::readyRead, this, [reply, body, cap, finish] {
        body->append(reply->readAll());
        // Checked on each chunk so an oversized answer stops early: with a cap of 1000 and chunks
        // of 600 and 600, the total reaches 1200 and the request fails without reading the rest.
        if (body->size() > cap) {
            finish(std::nullopt, QStringLiteral("the response is larger than allowed"));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, body, cap, finish] {
        if (reply->error() != QNetworkReply::NoError) {
            finish(std::nullopt, reply->errorString());
            return;
        }
        // `url()` is the final address after redirects, checked again here.
        if (reply->url().scheme() != QLatin1String("https")) {
            finish(std::nullopt, QStringLiteral("redirected away from https"));
            return;
        }
        // Picks up any bytes that arrived after the last `readyRead`.
        body->append(reply->readAll());
        if (body->size() > cap) {
            finish(std::nullopt, QStringLiteral("the response is larger than allowed"));
            return;
        }
        // An empty problem with a body means success.
        finish(*body, {});
    });
}

void UpdateService::check(std::function<void(const CheckResult &)> done)
{
    // Without a feed or a key nothing could be verified, so no request is made at all.
    if (!isConfigured() || m_configuration.publicKey.isEmpty()) {
        // Bumping the generation drops the callback of any earlier request, as a fetch would.
        const quint64 generation = ++m_generation;
        QMetaObject::invokeMethod(this, [this, generation, done] {
            if (generation == m_generation)
                done({CheckResult::Status::notAvailableForBuild, std::nullopt, notAvailableText});
        }, Qt::QueuedConnection);
        return;
    }
    fetch(m_configuration.feedURL, UpdateFeed::maxFeedBytes,
          [this, done](std::optional<QByteArray> feed, const QString &problem) {
        if (!feed) {
            logWarning(QStringLiteral("Update check failed: ") + problem);
            done({CheckResult::Status::failed, std::nullopt, unreachableText});
            return;
        }
        QUrl signatureURL = m_configuration.feedURL;
        signatureURL.setPath(signatureURL.path() + QStringLiteral(".sig"));
        // Copied into the inner callback, which runs after this one has returned.
        const QByteArray feedBytes = *feed;
        // This second fetch cancels nothing live: the feed's reply has already been cleared by its
        // own finish.
        fetch(signatureURL, UpdateFeed::maxSignatureBytes,
              [this, done, feedBytes](std::optional<QByteArray> signature, const QString &problem) {
            if (!signature) {
                logWarning(QStringLiteral("Update signature unavailable: ") + problem);
                done({CheckResult::Status::failed, std::nullopt, unreachableText});
                return;
            }
            // The signature is checked over the exact feed bytes received, before anything in them
            // is read.
            const UpdateFeed::Verdict verdict = UpdateFeed::evaluate(
                feedBytes, *signature, m_configuration.publicKey, m_configuration.currentVersion);
            switch (verdict.status) {
            case UpdateFeed::Verdict::Status::newer:
                done({CheckResult::Status::updateAvailable, verdict.offer, {}});
                return;
            case UpdateFeed::Verdict::Status::notNewer:
                done({CheckResult::Status::upToDate, std::nullopt, {}});
                return;
            case UpdateFeed::Verdict::Status::invalid:
                logWarning(QStringLiteral("Update feed rejected: ") + verdict.problem);
                done({CheckResult::Status::failed, std::nullopt, unverifiedText});
                return;
            }
        });
    });
}

// `progress` gets bytes written and the expected total after each chunk; `done` gets the saved
// path, or a message, once.
void UpdateService::download(const UpdateOffer &offer, std::function<void(qint64, qint64)> progress,
                             std::function<void(const DownloadResult &)> done)
{
    cancel();
    const quint64 generation = m_generation;
    // Every early failure answers on a later event-loop turn and only if the request is still
    // current.
    auto fail = [this, generation, done](const QString &message) {
        QMetaObject::invokeMethod(this, [this, generation, done, message] {
            if (generation == m_generation)
                done({false, {}, message});
        }, Qt::QueuedConnection);
    };
    // A 32-byte digest is what `evaluate` decodes from 64 hex digits. An offer with only a release
    // page has no download address, so it stops here.
    if (offer.downloadURL.scheme() != QLatin1String("https") || offer.sha256.size() != 32
        || offer.size <= 0 || offer.size > UpdateFeed::maxDownloadBytes) {
        fail(downloadFailedText);
        return;
    }
    const QString folder = m_configuration.downloadFolder;
    // The folder is made owner-only (0700) even when it already existed.
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        fail(downloadFailedText);
        return;
    }
    const QString target = QDir(folder).filePath(downloadFileName(offer));
    // QSaveFile writes to a temporary file; the target only appears on `commit`, and
    // `cancelWriting` leaves nothing behind.
    auto file = std::make_shared<QSaveFile>(target);
    if (!file->open(QIODevice::WriteOnly)) {
        fail(downloadFailedText);
        return;
    }
    // Not readable by others, and never executable.
    file->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    auto written = std::make_shared<qint64>(0);
    auto problem = std::make_shared<QString>();

    QNetworkRequest request(offer.downloadURL);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(m_configuration.timeoutMs);
    if (m_configuration.tls)
        request.setSslConfiguration(*m_configuration.tls);
    QNetworkReply *reply = network().get(request);
    ++m_requestCount;
    m_reply = reply;
    const qint64 expected = offer.size;
    connect(reply, &QNetworkReply::readyRead, this, [reply, file, hash, written, problem, expected, progress] {
        const QByteArray chunk = reply->readAll();
        // Checked before writing: with 1000 bytes expected and 900 written, a 200-byte chunk
        // aborts and nothing of it reaches the file or the hash.
        if (*written + chunk.size() > expected) {
            *problem = QStringLiteral("the download is larger than described");
            reply->abort();
            return;
        }
        // Each accepted chunk goes into the hash and the file in the same order, so the digest
        // covers exactly the written bytes.
        hash->addData(chunk);
        if (file->write(chunk) != chunk.size()) {
            *problem = QStringLiteral("the download could not be written");
            reply->abort();
            return;
        }
        *written += chunk.size();
        if (progress)
            progress(*written, expected);
    });
    const QByteArray digest = offer.sha256;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, file, hash, written, problem, expected, digest, generation, done, target] {
        // This handler also runs after an abort from `readyRead`, in which case `problem` holds
        // the reason.
        if (m_reply == reply)
            m_reply.clear();
        reply->deleteLater();
        // A cancelled or superseded download is discarded without a word to `done`.
        if (generation != m_generation) {
            file->cancelWriting();
            return;
        }
        if (!problem->isEmpty() || reply->error() != QNetworkReply::NoError) {
            file->cancelWriting();
            logWarning(QStringLiteral("Update download failed: ")
                       + (problem->isEmpty() ? reply->errorString() : *problem));
            done({false, {}, downloadFailedText});
            return;
        }
        // Catches a reply that ended short of the expected size as well as one with different
        // content.
        if (*written != expected || hash->result() != digest) {
            file->cancelWriting();
            logWarning(QStringLiteral("Update download rejected: its size or SHA-256 differs"));
            done({false, {}, downloadUnverifiedText});
            return;
        }
        // Commit moves the finished file into place under the target name.
        if (!file->commit()) {
            done({false, {}, downloadFailedText});
            return;
        }
        done({true, target, {}});
    });
}

} // namespace tolvi
