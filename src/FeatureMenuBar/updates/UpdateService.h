#pragma once

#include "FeatureMenuBar/updates/UpdateFeed.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tolvi {

class HttpsRequest;

// Talks to the update feed: checks for a newer version and downloads it. Everything runs on
// the event loop (never blocking the caller) over HTTPS only, with the system's certificate
// checks, no redirect to a less safe address, and a size cap on every response. A download
// is written into the cache folder only, checked against the signed SHA-256 and size, and
// kept as a plain file that is never run.
class UpdateService : public QObject
{
    Q_OBJECT
public:
    struct Configuration
    {
        QUrl feedURL;         // empty: updates are not available for this build
        QByteArray publicKey; // raw Ed25519 key
        QString currentVersion;
        QString downloadFolder; // created 0700 when needed
        // The certificate authorities every request trusts (PEM): the system's when empty,
        // a test's own otherwise.
        QByteArray trustedCertificatesPem;
        int timeoutMs = 30000;

        // The build's feed and key, the program's version and $XDG_CACHE_HOME/Tolvi/updates.
        static Configuration forBuild();
    };

    struct CheckResult
    {
        enum class Status { updateAvailable, upToDate, notAvailableForBuild, failed };
        Status status = Status::failed;
        std::optional<UpdateOffer> offer;
        QString message; // what the user is told when the check fails
    };

    struct DownloadResult
    {
        bool succeeded = false;
        QString filePath; // the verified file
        QString message;  // what the user is told when it fails
    };

    explicit UpdateService(Configuration configuration, QObject *parent = nullptr);
    ~UpdateService() override;

    bool isConfigured() const { return !m_configuration.feedURL.isEmpty(); }
    const Configuration &configuration() const { return m_configuration; }

    // One check; `done` runs later on the event loop, exactly once, unless cancel() comes first.
    void check(std::function<void(const CheckResult &)> done);
    // Downloads and verifies the offer's file; `progress` gets bytes received and expected.
    void download(const UpdateOffer &offer, std::function<void(qint64, qint64)> progress,
                  std::function<void(const DownloadResult &)> done);
    // Abandons what is under way; its callback never runs.
    void cancel();
    bool isBusy() const { return m_request != nullptr; }

    // How many requests this service has sent (for tests and diagnostics).
    int requestCount() const { return m_requestCount; }

    // The user-facing texts.
    static inline const QString notAvailableText =
        QStringLiteral("Updates are not available for this build.");
    static inline const QString unreachableText = QStringLiteral(
        "Tolvi could not reach the update server. Check your connection and try again.");
    static inline const QString unverifiedText =
        QStringLiteral("The update information could not be verified, so it was ignored.");
    static inline const QString downloadFailedText =
        QStringLiteral("The update could not be downloaded. Try again later.");
    static inline const QString downloadUnverifiedText = QStringLiteral(
        "The downloaded update did not match its signed description and was deleted.");

private:
    using Body = std::function<void(std::optional<QByteArray> body, const QString &problem)>;
    void fetch(const QUrl &url, qint64 cap, Body done);

    Configuration m_configuration;
    std::unique_ptr<HttpsRequest> m_request;
    int m_requestCount = 0;
    quint64 m_generation = 0;
};

} // namespace tolvi
