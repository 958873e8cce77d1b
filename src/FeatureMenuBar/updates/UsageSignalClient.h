#pragma once

#include <QObject>
#include <QUrl>

#include <memory>
#include <vector>

namespace tolvi {

class HttpsRequest;

// The program's minimal usage-signal client. Configured with the build's identifier and
// started, it sends each signal as one HTTPS POST of a small JSON object (the identifier,
// the signal's name, the program's version, the operating system and the time) to the
// build's address: no user, machine, clipboard or settings data. Without an address (the
// default build) signals are dropped and nothing leaves the machine. It never blocks, never
// retries, and never sends over plain HTTP.
class UsageSignalClient : public QObject
{
    Q_OBJECT
public:
    struct Configuration
    {
        QUrl endpoint; // empty: signals are dropped
        QString version;
        QByteArray trustedCertificatesPem; // empty: the system's certificate authorities
        int timeoutMs = 10000;
        // The build's address and version.
        static Configuration forBuild();
    };

    explicit UsageSignalClient(Configuration configuration, QObject *parent = nullptr);
    ~UsageSignalClient() override;

    // The one client of the program, over the build's configuration.
    static UsageSignalClient &shared();

    void configure(const QString &appID);
    void start();
    // Sends the signal when configured, started and an https address is set; else drops it.
    void send(const QString &signal);

    // Signals handed to the network (for tests and diagnostics).
    int sentCount() const { return m_sent; }

private:
    Configuration m_configuration;
    // Signals on their way; each is forgotten when it has finished, delivered or not.
    std::vector<std::unique_ptr<HttpsRequest>> m_requests;
    QString m_appID;
    bool m_started = false;
    int m_sent = 0;
};

} // namespace tolvi
