// The HTTPS module: requests over Qt Network behind the HttpsClient interface, so that the
// network library and the libraries it brings load only when something is sent.

#include "platform/linux/modules/https/HttpsClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

using tolvi::HttpsCallbacks;
using tolvi::HttpsRequestOptions;

// One manager per thread, made on first use and kept for the rest of the run (the module
// is never unloaded): it holds the connection cache and the strict-transport-security list.
QNetworkAccessManager &manager()
{
    thread_local QNetworkAccessManager *network = [] {
        auto *made = new QNetworkAccessManager;
        made->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        made->setStrictTransportSecurityEnabled(true);
        return made;
    }();
    return *network;
}

class ModuleRequest final : public tolvi::HttpsRequest
{
public:
    ModuleRequest(QNetworkReply *reply, HttpsCallbacks callbacks)
        : m_reply(reply), m_callbacks(std::move(callbacks))
    {
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] {
            const QByteArray piece = m_reply->readAll();
            if (m_callbacks.received && !m_callbacks.received(piece))
                m_reply->abort(); // finished follows, with the abort as its problem
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] {
            const QByteArray rest = m_reply->readAll();
            QString problem;
            if (m_reply->error() != QNetworkReply::NoError)
                problem = m_reply->errorString();
            else if (!rest.isEmpty() && m_callbacks.received && !m_callbacks.received(rest))
                problem = QStringLiteral("the transfer was stopped");
            const QUrl finalUrl = m_reply->url();
            // The callback may destroy this request: nothing of it is touched afterwards.
            if (const auto finished = m_callbacks.finished)
                finished(problem, finalUrl);
        });
    }

    ~ModuleRequest() override
    {
        if (!m_reply)
            return;
        m_reply->disconnect();
        m_reply->abort();
        // It may be inside one of its own signals.
        m_reply->deleteLater();
    }

private:
    QPointer<QNetworkReply> m_reply;
    const HttpsCallbacks m_callbacks;
};

class ModuleClient final : public tolvi::HttpsClient
{
public:
    std::unique_ptr<tolvi::HttpsRequest> send(const HttpsRequestOptions &options,
                                              HttpsCallbacks callbacks) const override
    {
        QNetworkRequest request(options.url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        request.setTransferTimeout(options.timeoutMs);
        if (!options.userAgent.isEmpty())
            request.setRawHeader("User-Agent", options.userAgent);
        if (!options.trustedCertificatesPem.isEmpty()) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates(QSslCertificate::fromData(options.trustedCertificatesPem));
            request.setSslConfiguration(tls);
        }
        QNetworkReply *reply;
        if (options.contentType.isEmpty()) {
            reply = manager().get(request);
        } else {
            request.setRawHeader("Content-Type", options.contentType);
            reply = manager().post(request, options.body);
        }
        return std::make_unique<ModuleRequest>(reply, std::move(callbacks));
    }
};

} // namespace

extern "C" Q_DECL_EXPORT const tolvi::HttpsClient *tolvi_https_client_v1()
{
    static const ModuleClient client;
    return &client;
}
