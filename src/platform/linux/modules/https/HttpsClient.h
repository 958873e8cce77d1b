#pragma once

#include "platform/linux/modules/ModuleDescription.h"
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace tolvi {

// A request under way, made by the HTTPS module. Destroying it aborts the
// request; its callbacks then never run.
class HttpsRequest
{
public:
    virtual ~HttpsRequest() = default;
};

struct HttpsRequestOptions
{
    QUrl url;
    QByteArray userAgent;   // empty: the library's own
    QByteArray contentType; // set: a POST of `body`; empty: a GET
    QByteArray body;
    int timeoutMs = 30000;             // without any data moving
    QByteArray trustedCertificatesPem; // empty: the system's certificate authorities
};

struct HttpsCallbacks
{
    // Each piece of the response body as it arrives; answering false aborts the request,
    // which then finishes with a problem.
    std::function<bool(const QByteArray &piece)> received;
    // Once, at the end: an empty problem means success. `finalUrl` is where the answer came
    // from after redirects. The request may be destroyed from inside.
    std::function<void(const QString &problem, const QUrl &finalUrl)> finished;
};

// HTTPS with the system's certificate checks, HTTP strict transport security, and at most
// five redirects, none of them to a less safe address. It lives in a module of its own:
// the network library and the Kerberos, proxy and compression libraries it brings are
// loaded the first time something is sent, which a build without update or usage addresses
// never does.
class HttpsClient
{
public:
    // Where the program finds the client: the module whose exported function hands out one
    // that lives as long as the module. Without it, update checks and usage signals fail the
    // way an unreachable server does.
    static constexpr ModuleDescription module{
        "libtolvi_https.so", "tolvi_https_client_v1",
        "HTTPS unavailable, update checks and usage signals will fail:"};

    virtual ~HttpsClient() = default;
    // Runs on the calling thread's event loop; the callbacks come from there.
    virtual std::unique_ptr<HttpsRequest> send(const HttpsRequestOptions &options,
                                               HttpsCallbacks callbacks) const = 0;
};

} // namespace tolvi
