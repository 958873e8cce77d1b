/*
 * Sends one-shot usage signals as compact JSON over HTTPS to the endpoint set in the build.
 * Nothing goes out until `configure` has given a non-empty app ID and `start` has been called;
 * before that, or without an https endpoint, each signal is dropped with a debug log line and not
 * queued. Each `send` posts once and never retries, and failures are only logged.
 */
#include "FeatureMenuBar/UsageSignalClient.h"

#include "system/BuildInfo.h"
#include "system/TolviLog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>

namespace tolvi {

namespace {
const QString service = QStringLiteral("UsageSignalClient");
}

UsageSignalClient::Configuration UsageSignalClient::Configuration::forBuild()
{
    Configuration configuration;
    const QString endpoint = BuildInfo::usageSignalURL();
    configuration.endpoint = endpoint.isEmpty() ? QUrl() : QUrl(endpoint);
    configuration.version = BuildInfo::version();
    return configuration;
}

UsageSignalClient::UsageSignalClient(Configuration configuration, QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
}

UsageSignalClient &UsageSignalClient::shared()
{
    // Made on first use and never deleted.
    static UsageSignalClient *client = new UsageSignalClient(Configuration::forBuild());
    return *client;
}

void UsageSignalClient::configure(const QString &appID) { m_appID = appID; }

// Signals sent before this call were dropped, not kept for later.
void UsageSignalClient::start() { m_started = true; }

void UsageSignalClient::send(const QString &signal)
{
    const QUrl &endpoint = m_configuration.endpoint;
    // An endpoint with any other scheme is never contacted.
    if (!m_started || m_appID.isEmpty() || endpoint.isEmpty()
        || endpoint.scheme() != QLatin1String("https")) {
        TolviLog::debug([&] { return QStringLiteral("Usage signal dropped: ") + signal; }, service,
                        LogCategories::appLifecycle);
        return;
    }
    // Made on the first signal that passes the checks; redirects may not leave https.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    // The timestamp is the current UTC time in ISO 8601.
    const QJsonObject body{
        {QStringLiteral("appID"), m_appID},
        {QStringLiteral("signal"), signal},
        {QStringLiteral("appVersion"), m_configuration.version},
        {QStringLiteral("os"), QSysInfo::productType()},
        {QStringLiteral("osVersion"), QSysInfo::productVersion()},
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
    };
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(m_configuration.timeoutMs);
    if (m_configuration.tls)
        request.setSslConfiguration(*m_configuration.tls);
    QNetworkReply *reply =
        m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Counts posts made, not deliveries.
    ++m_sent;
    // One attempt: a failure is logged and forgotten.
    connect(reply, &QNetworkReply::finished, reply, [reply, signal] {
        if (reply->error() != QNetworkReply::NoError)
            TolviLog::debug([&] { return QStringLiteral("Usage signal not delivered: ") + signal; },
                            service, LogCategories::appLifecycle);
        reply->deleteLater();
    });
}

} // namespace tolvi
