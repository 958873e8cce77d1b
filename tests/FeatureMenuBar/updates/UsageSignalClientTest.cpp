// Usage signals: one HTTPS request per signal once configured and started, carrying no more
// than the identifier, the signal, the version, the system and the time; dropped without an
// address, over plain HTTP, or before start.

#include "FeatureMenuBar/updates/UsageSignalClient.h"
#include "LocalHttpsServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// The client is given the local server's certificates to trust, so the request goes over a real
// HTTPS connection and the server records exactly what arrived.
TEST(UsageSignalClientTest, ASignalIsOneRequestWithNothingPersonal)
{
    test::LocalHttpsServer server;
    server.setBody("/signals", "");
    UsageSignalClient client(
        {QUrl(server.url("/signals")), "1.0.0", server.trustedCertificatesPem(), 10000});
    client.configure("6f1d2c84-3b5e-4a97-9c0d-8e2f71a4b635");
    client.start();
    client.send("appLaunched");
    // Waits up to 10000 ms for the first body. The extra 100 ms lets any second, unwanted request
    // arrive before the request list is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.receivedBodies().size() == 1; }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(server.requests(), QStringList{"/signals"});
    const QJsonObject body = QJsonDocument::fromJson(server.receivedBodies().at(0)).object();
    EXPECT_EQ(body.value("signal").toString(), "appLaunched");
    EXPECT_EQ(body.value("appID").toString(), "6f1d2c84-3b5e-4a97-9c0d-8e2f71a4b635");
    EXPECT_EQ(body.value("appVersion").toString(), "1.0.0");
    // Sorting the keys makes the check independent of key order. Comparing the whole list fails on
    // any extra field as well as on any missing one.
    QStringList keys = body.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"appID", "appVersion", "os", "osVersion", "signal", "timestamp"}));
}

TEST(UsageSignalClientTest, DroppedWithoutAnAddressOverHttpOrBeforeStart)
{
    test::LocalHttpsServer server;
    struct Case
    {
        const char *name;
        QUrl endpoint;
        bool start;
    } cases[] = {
        {"no address", QUrl(), true},
        {"plain http", QUrl(QString(server.url("/signals")).replace("https:", "http:")), true},
        {"not started", QUrl(server.url("/signals")), false},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh client. sentCount is read right after send, before the event loop
        // runs.
        UsageSignalClient client({c.endpoint, "1.0.0", server.trustedCertificatesPem(), 10000});
        client.configure("id");
        if (c.start)
            client.start();
        client.send("appLaunched");
        EXPECT_EQ(client.sentCount(), 0) << c.name;
    }
    // After all three cases, this 200 ms wait gives any stray request time to reach the server
    // before its log is checked for emptiness.
    QTest::qWait(200);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace tolvi
