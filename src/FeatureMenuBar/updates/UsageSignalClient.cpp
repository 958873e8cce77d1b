/*
 * Sends usage signals as single HTTPS POST requests with a compact JSON body. send() drops a
 * signal, logging it, unless configure() has set a non-empty identifier, start() has been called
 * and the configured endpoint uses https. Each request is owned in m_requests until its finished
 * callback removes it. shared() builds one process-wide instance from the build's configuration.
 */
#include "FeatureMenuBar/updates/UsageSignalClient.h"

#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/https/HttpsClient.h"

#include "system/BuildInfo.h"
#include "system/TolviLog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace tolvi {

namespace {
// The service tag used in every log line here.
const QString service = QStringLiteral("UsageSignalClient");
}

UsageSignalClient::Configuration UsageSignalClient::Configuration::forBuild()
{
    Configuration configuration;
    const QString endpoint = BuildInfo::usageSignalURL();
    // An empty build address gives an empty QUrl, which send() treats as "drop".
    configuration.endpoint = endpoint.isEmpty() ? QUrl() : QUrl(endpoint);
    configuration.version = BuildInfo::version();
    return configuration;
}

UsageSignalClient::UsageSignalClient(Configuration configuration, QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
}

UsageSignalClient::~UsageSignalClient() = default;

UsageSignalClient &UsageSignalClient::shared()
{
    // Built on first call and never deleted, so it lives until the process exits.
    static UsageSignalClient *client = new UsageSignalClient(Configuration::forBuild());
    return *client;
}

void UsageSignalClient::configure(const QString &appID)
{
    m_appID = appID;
}

void UsageSignalClient::start()
{
    m_started = true;
}

void UsageSignalClient::send(const QString &signal)
{
    const QUrl &endpoint = m_configuration.endpoint;
    // For example, an address whose scheme is http fails the last test, and the signal is dropped
    // rather than sent in the clear.
    if (!m_started || m_appID.isEmpty() || endpoint.isEmpty() ||
        endpoint.scheme() != QLatin1String("https")) {
        TolviLog::debug([&] { return QStringLiteral("Usage signal dropped: ") + signal; }, service,
                        LogCategories::appLifecycle);
        return;
    }
    // The HTTPS client comes from a loadable module. Without it the signal is logged and dropped,
    // and m_sent does not change.
    const HttpsClient *client = LoadableModule<HttpsClient>::standard().get();
    if (!client) {
        TolviLog::debug([&] { return QStringLiteral("Usage signal not delivered: ") + signal; },
                        service, LogCategories::appLifecycle);
        return;
    }
    // The identifier, signal name, app version, OS type and version, and a UTC ISO-8601 timestamp.
    const QJsonObject body{
        {QStringLiteral("appID"), m_appID},
        {QStringLiteral("signal"), signal},
        {QStringLiteral("appVersion"), m_configuration.version},
        {QStringLiteral("os"), QSysInfo::productType()},
        {QStringLiteral("osVersion"), QSysInfo::productVersion()},
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
    };
    HttpsRequestOptions options;
    options.url = endpoint;
    options.contentType = "application/json";
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    options.timeoutMs = m_configuration.timeoutMs;
    options.trustedCertificatesPem = m_configuration.trustedCertificatesPem;
    HttpsCallbacks callbacks;
    // A shared cell for the request pointer: the callback is built before send() returns the
    // request, so the pointer is filled in afterwards and read when finished runs.
    auto request = std::make_shared<HttpsRequest *>(nullptr);
    // One attempt: a failure is logged and forgotten.
    callbacks.finished = [this, request, signal](const QString &problem, const QUrl &) {
        if (!problem.isEmpty())
            TolviLog::debug([&] { return QStringLiteral("Usage signal not delivered: ") + signal; },
                            service, LogCategories::appLifecycle);
        // Erasing the owning unique_ptr destroys the finished request.
        std::erase_if(m_requests, [&](const std::unique_ptr<HttpsRequest> &sent) {
            return sent.get() == *request;
        });
    };
    // Ownership of the request moves into m_requests.
    m_requests.push_back(client->send(options, std::move(callbacks)));
    *request = m_requests.back().get();
    // Counts signals handed to the network, not confirmed deliveries.
    ++m_sent;
}

} // namespace tolvi
