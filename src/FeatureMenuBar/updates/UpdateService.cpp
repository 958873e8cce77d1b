/*
 * Fetches the signed update feed and its signature, judges them with UpdateFeed::evaluate, and
 * downloads an offered file into the cache folder. Every request starts in fetch or download,
 * which first call cancel(): that bumps m_generation and drops the live request. Each callback
 * captures the generation it began under and does nothing once that differs, so an abandoned
 * request never reports. Problems found before anything is sent are delivered through a queued
 * call, so the caller hears of them on a later event-loop turn rather than inside the call.
 * m_request holds the one live request and is reset when that request finishes.
 */
#include "FeatureMenuBar/updates/UpdateService.h"

#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/https/HttpsClient.h"

#include "system/BuildInfo.h"
#include "system/TolviLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

namespace tolvi {

namespace {

const QString service = QStringLiteral("UpdateService");

// Hands the text to TolviLog::warning as the lazy producer it takes, under this service's name and
// the app-lifecycle category.
void logWarning(const QString &message)
{
    TolviLog::warning([&] { return message; }, service, LogCategories::appLifecycle);
}

// The file name the download is kept under: the last part of its address when that is a
// plain name, else one made from the version. Never hidden, never a path.
QString downloadFileName(const UpdateOffer &offer)
{
    // The name must start with a letter or digit, so it never begins with a dot. It has no slash,
    // so it can only be a name inside the download folder, and it is at most 128 characters long.
    // For example, ".../dl/tolvi-1.2.0.tar.gz" is kept as "tolvi-1.2.0.tar.gz". A path ending in
    // "/" gives an empty name, so it falls back to "tolvi-1.2.0.download".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,127}$"));
    const QString name = QFileInfo(offer.downloadURL.path()).fileName();
    if (plain.match(name).hasMatch())
        return name;
    return QStringLiteral("tolvi-%1.download").arg(offer.version);
}

} // namespace

UpdateService::Configuration UpdateService::Configuration::forBuild()
{
    Configuration configuration;
    const QString feed = BuildInfo::updateFeedURL();
    // An empty build setting stays an empty QUrl, which makes isConfigured() false and makes
    // check() answer notAvailableForBuild.
    configuration.feedURL = feed.isEmpty() ? QUrl() : QUrl(feed);
    configuration.publicKey = UpdateFeed::builtInPublicKey();
    configuration.currentVersion = BuildInfo::version();
    // Only the path is formed here; download() creates the folder when it is needed.
    configuration.downloadFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/Tolvi/updates");
    return configuration;
}

UpdateService::UpdateService(Configuration configuration, QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
}

UpdateService::~UpdateService()
{
    // Makes every pending callback stale and drops the live request before the members go away.
    cancel();
}

namespace {

// The reason a request could not even be sent.
const QString noHttpsText = QStringLiteral("HTTPS is not available in this installation");

} // namespace

void UpdateService::cancel()
{
    // Every generation captured earlier is now stale, so pending finished and queued callbacks
    // become no-ops. Resetting m_request drops the request object and makes isBusy() false.
    ++m_generation;
    m_request.reset();
}

void UpdateService::fetch(const QUrl &url, qint64 cap, Body done)
{
    // Only one request runs at a time: starting a fetch abandons whatever was under way, including
    // an unfinished download.
    cancel();
    const quint64 generation = m_generation;
    // Reports a refusal on the next event-loop turn, and only if nothing has cancelled or replaced
    // this fetch by then.
    auto later = [this, generation, done](const QString &problem) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, done, problem] {
                if (generation == m_generation)
                    done(std::nullopt, problem);
            },
            Qt::QueuedConnection);
    };
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        // Never fall back to plain HTTP: the answer comes on the next turn, like any other.
        later(QStringLiteral("not an https address"));
        return;
    }
    // No client means the HTTPS module could not be loaded in this installation.
    const HttpsClient *client = LoadableModule<HttpsClient>::standard().get();
    if (!client) {
        later(noHttpsText);
        return;
    }
    HttpsRequestOptions options;
    options.url = url;
    // For example "Tolvi/1.2.0".
    options.userAgent = (QStringLiteral("Tolvi/") + m_configuration.currentVersion).toUtf8();
    options.timeoutMs = m_configuration.timeoutMs;
    options.trustedCertificatesPem = m_configuration.trustedCertificatesPem;
    // The body and problem are shared because both callbacks fill or read them after this function
    // has returned.
    auto body = std::make_shared<QByteArray>();
    auto problem = std::make_shared<QString>();
    HttpsCallbacks callbacks;
    // The piece is appended before the size is checked, so the body may pass the cap by one piece
    // before it is refused. With cap 1024, a piece that brings it to 1025 sets the problem and
    // returns false, which asks the client to stop.
    callbacks.received = [body, cap, problem](const QByteArray &piece) {
        body->append(piece);
        if (body->size() <= cap)
            return true;
        *problem = QStringLiteral("the response is larger than allowed");
        return false;
    };
    callbacks.finished = [this, generation, done, body, problem](const QString &failure,
                                                                 const QUrl &finalUrl) {
        // The request is dropped before done runs. done may start the next fetch, and a reset
        // after it would destroy that new request.
        m_request.reset();
        if (generation != m_generation)
            return;
        // Precedence: the cap problem first, then the transport failure, then the redirect check,
        // so the log names the most specific cause.
        if (!problem->isEmpty())
            done(std::nullopt, *problem);
        else if (!failure.isEmpty())
            done(std::nullopt, failure);
        else if (finalUrl.scheme() != QLatin1String("https"))
            done(std::nullopt, QStringLiteral("redirected away from https"));
        else
            done(*body, {});
    };
    // Keeping the handle lets cancel() drop it and makes isBusy() true until it finishes.
    m_request = client->send(options, std::move(callbacks));
    ++m_requestCount;
}

void UpdateService::check(std::function<void(const CheckResult &)> done)
{
    // A missing feed address or a missing built-in key both read as "not available for this
    // build", answered on the next turn like any other result.
    if (!isConfigured() || m_configuration.publicKey.isEmpty()) {
        // Bumping the generation lets a later cancel() suppress this answer, and it makes stale
        // any queued answer from an earlier call.
        const quint64 generation = ++m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation, done] {
                if (generation == m_generation)
                    done({CheckResult::Status::notAvailableForBuild, std::nullopt,
                          notAvailableText});
            },
            Qt::QueuedConnection);
        return;
    }
    // Two steps: the feed first, then its signature. Nothing is judged until both have arrived.
    fetch(m_configuration.feedURL, UpdateFeed::maxFeedBytes,
          [this, done](std::optional<QByteArray> feed, const QString &problem) {
              // The detailed problem goes to the log; the user only sees unreachableText.
              if (!feed) {
                  logWarning(QStringLiteral("Update check failed: ") + problem);
                  done({CheckResult::Status::failed, std::nullopt, unreachableText});
                  return;
              }
              QUrl signatureURL = m_configuration.feedURL;
              signatureURL.setPath(signatureURL.path() + QStringLiteral(".sig"));
              // Copied into the second callback, because this callback's argument is gone by the
              // time the signature arrives.
              const QByteArray feedBytes = *feed;
              fetch(signatureURL, UpdateFeed::maxSignatureBytes,
                    [this, done, feedBytes](std::optional<QByteArray> signature,
                                            const QString &problem) {
                        if (!signature) {
                            logWarning(QStringLiteral("Update signature unavailable: ") + problem);
                            done({CheckResult::Status::failed, std::nullopt, unreachableText});
                            return;
                        }
                        // evaluate checks the signature against the exact feed bytes before it
                        // trusts any field.
                        const UpdateFeed::Verdict verdict =
                            UpdateFeed::evaluate(feedBytes, *signature, m_configuration.publicKey,
                                                 m_configuration.currentVersion);
                        switch (verdict.status) {
                        case UpdateFeed::Verdict::Status::newer:
                            done({CheckResult::Status::updateAvailable, verdict.offer, {}});
                            return;
                        case UpdateFeed::Verdict::Status::notNewer:
                            done({CheckResult::Status::upToDate, std::nullopt, {}});
                            return;
                        // A feed that reached us but failed verification gets its own text, unlike
                        // an unreachable server.
                        case UpdateFeed::Verdict::Status::invalid:
                            logWarning(QStringLiteral("Update feed rejected: ") + verdict.problem);
                            done({CheckResult::Status::failed, std::nullopt, unverifiedText});
                            return;
                        }
                    });
          });
}

void UpdateService::download(const UpdateOffer &offer, std::function<void(qint64, qint64)> progress,
                             std::function<void(const DownloadResult &)> done)
{
    // A download also abandons any check under way.
    cancel();
    const quint64 generation = m_generation;
    auto fail = [this, generation, done](const QString &message) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, done, message] {
                if (generation == m_generation)
                    done({false, {}, message});
            },
            Qt::QueuedConnection);
    };
    // The offer must be https, carry a 32-byte digest, and have a size in 1 to 512 MiB. A
    // release-page-only offer has an empty URL and fails the scheme check here.
    if (offer.downloadURL.scheme() != QLatin1String("https") || offer.sha256.size() != 32 ||
        offer.size <= 0 || offer.size > UpdateFeed::maxDownloadBytes) {
        fail(downloadFailedText);
        return;
    }
    const QString folder = m_configuration.downloadFolder;
    // The folder is restricted to its owner (0700) even when it already existed.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        fail(downloadFailedText);
        return;
    }
    const QString target = QDir(folder).filePath(downloadFileName(offer));
    // QSaveFile writes to a temporary file; the target only appears on commit(), and
    // cancelWriting() discards the temporary file.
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

    const HttpsClient *client = LoadableModule<HttpsClient>::standard().get();
    if (!client) {
        // The file is already open, so its temporary file is discarded before failing.
        file->cancelWriting();
        fail(downloadFailedText);
        return;
    }
    HttpsRequestOptions options;
    options.url = offer.downloadURL;
    options.timeoutMs = m_configuration.timeoutMs;
    options.trustedCertificatesPem = m_configuration.trustedCertificatesPem;
    const qint64 expected = offer.size;
    HttpsCallbacks callbacks;
    callbacks.received = [file, hash, written, problem, expected,
                          progress](const QByteArray &chunk) {
        // The size is checked before hashing or writing, so no byte beyond the promised size
        // reaches disk. With 100 expected and 90 written, a 20-byte chunk makes 110 and is
        // refused.
        if (*written + chunk.size() > expected) {
            *problem = QStringLiteral("the download is larger than described");
            return false;
        }
        // The hash sees exactly the bytes that are written to the file.
        hash->addData(chunk);
        if (file->write(chunk) != chunk.size()) {
            *problem = QStringLiteral("the download could not be written");
            return false;
        }
        *written += chunk.size();
        if (progress)
            progress(*written, expected);
        return true;
    };
    const QByteArray digest = offer.sha256;
    callbacks.finished = [this, file, hash, written, problem, expected, digest, generation, done,
                          target](const QString &failure, const QUrl &) {
        m_request.reset();
        // A superseded download leaves no file behind.
        if (generation != m_generation) {
            file->cancelWriting();
            return;
        }
        // Either kind of failure discards the partial file; the log prefers this service's own
        // reason.
        if (!problem->isEmpty() || !failure.isEmpty()) {
            file->cancelWriting();
            logWarning(QStringLiteral("Update download failed: ") +
                       (problem->isEmpty() ? failure : *problem));
            done({false, {}, downloadFailedText});
            return;
        }
        // A short transfer is rejected too: 90 of 100 bytes fails here with
        // downloadUnverifiedText, just as a hash mismatch does.
        if (*written != expected || hash->result() != digest) {
            file->cancelWriting();
            logWarning(QStringLiteral("Update download rejected: its size or SHA-256 differs"));
            done({false, {}, downloadUnverifiedText});
            return;
        }
        // The verified temporary file only takes the target's name here; if that fails, nothing is
        // reported as downloaded.
        if (!file->commit()) {
            done({false, {}, downloadFailedText});
            return;
        }
        done({true, target, {}});
    };
    m_request = client->send(options, std::move(callbacks));
    ++m_requestCount;
}

} // namespace tolvi
