// The update service against a local HTTPS server: only a feed signed with the built-in key,
// for a newer version, served over HTTPS, becomes a pending update; a download counts only
// when it matches the signed SHA-256; no address means no request at all.

#include "FeatureMenuBar/updates/UpdateService.h"
#include "FeatureMenuBar/updates/UpdateFeed.h"
#include "FeatureMenuBar/updates/UpdaterController.h"
#include "LocalHttpsServer.h"
#include "platform/Clock.h"
#include "platform/InMemoryDefaultsStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <sodium.h>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Each instance makes a fresh libsodium signing key pair, so a second KeyPair acts as a signer the
// service does not trust.
struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
    KeyPair()
    {
        // sodium_init returns 0, or 1 if already initialised, on success and a negative value on
        // failure.
        EXPECT_GE(sodium_init(), 0);
        publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }
    // The signature file of `message`: 64 bytes in Base64.
    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             message.size(),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        // The trailing newline mimics a signature file on disk; the "signed newer" case shows that
        // evaluate accepts it.
        return signature.toBase64() + '\n';
    }
};

// Builds a compact JSON feed whose sha256 and size describe payload, so only a download of exactly
// those bytes verifies. build, releasePage and notes are fixed, and the offer checks below read
// them back.
QByteArray feedJson(const QString &version, const QString &downloadURL, const QByteArray &payload)
{
    QJsonObject object{
        {"version", version},
        {"build", "57"},
        {"url", downloadURL},
        {"sha256", QString::fromLatin1(
                       QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex())},
        {"size", payload.size()},
        {"releasePage", "https://tolvi.app/releases"},
        {"notes", "Faster search."}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(UpdateFeedTest, OnlyASignedWellFormedNewerFeedIsAnOffer)
{
    const KeyPair keys;
    const QByteArray payload("archive");
    const QByteArray good = feedJson("1.2.0", "https://example.org/tolvi-1.2.0.tar.gz", payload);
    QByteArray flipped = good;
    // Flipping one bit of byte 10 changes the signed bytes but keeps the length, so rejecting it
    // falls to the signature check.
    flipped[10] = char(flipped[10] ^ 0x01);
    const QByteArray older = feedJson("0.9.9", "https://example.org/t.tar.gz", payload);
    const QByteArray same = feedJson("1.0.0", "https://example.org/t.tar.gz", payload);
    const QByteArray plainHttp = feedJson("1.2.0", "http://example.org/t.tar.gz", payload);
    const QByteArray notJson("{\"version\": ");
    // One byte past the size limit.
    const QByteArray huge = QByteArray(UpdateFeed::maxFeedBytes + 1, ' ');
    using Status = UpdateFeed::Verdict::Status;
    // Each case pairs a feed with the signature served beside it. "flipped byte" carries the
    // signature of the original, so signature and bytes disagree.
    struct Case
    {
        const char *name;
        QByteArray feed;
        QByteArray signature;
        Status expected;
    } cases[] = {
        {"signed newer", good, keys.sign(good), Status::newer},
        {"flipped byte", flipped, keys.sign(good), Status::invalid},
        {"unsigned", good, QByteArray(), Status::invalid},
        {"signed by another key", good, KeyPair().sign(good), Status::invalid},
        {"older", older, keys.sign(older), Status::notNewer},
        {"same version", same, keys.sign(same), Status::notNewer},
        {"http download", plainHttp, keys.sign(plainHttp), Status::invalid},
        {"malformed", notJson, keys.sign(notJson), Status::invalid},
        {"oversized", huge, keys.sign(huge), Status::invalid},
    };
    for (const Case &c : cases) {
        // Every case is judged with the same trusted key and current version 1.0.0, so only the
        // feed and signature vary.
        const auto verdict = UpdateFeed::evaluate(c.feed, c.signature, keys.publicKey, "1.0.0");
        EXPECT_EQ(verdict.status, c.expected) << c.name << ": " << verdict.problem.toStdString();
    }
    // The good feed is evaluated again to check that the offer's fields come from the JSON.
    const auto offer = UpdateFeed::evaluate(good, keys.sign(good), keys.publicKey, "1.0.0").offer;
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "1.2.0");
    EXPECT_EQ(offer->build, "57");
    EXPECT_EQ(offer->size, payload.size());
    EXPECT_EQ(offer->notes, "Faster search.");
}

TEST(UpdateFeedTest, VersionsCompareNumericallyPartByPart)
{
    // Parts compare as numbers, so 10 beats 9. A missing part counts as zero, so 1.0 equals 1.0.0.
    // A non-numeric part or an empty string gives no order at all.
    EXPECT_EQ(UpdateFeed::compareVersions("1.10", "1.9"), 1);
    EXPECT_EQ(UpdateFeed::compareVersions("1.0", "1.0.0"), 0);
    EXPECT_EQ(UpdateFeed::compareVersions("0.9.9", "1.0"), -1);
    EXPECT_EQ(UpdateFeed::compareVersions("1.0-beta", "1.0"), std::nullopt);
    EXPECT_EQ(UpdateFeed::compareVersions("", "1.0"), std::nullopt);
}

class UpdateServiceTest : public ::testing::Test
{
protected:
    // Points the service at the fixture's server, trusting only its self-signed certificate.
    // Downloads go to an "updates" subfolder that the test never creates, so the service has to
    // make it.
    UpdateService::Configuration configuration()
    {
        UpdateService::Configuration c;
        c.feedURL = QUrl(server.url("/feed.json"));
        c.publicKey = keys.publicKey;
        c.currentVersion = "1.0.0";
        c.downloadFolder = downloads.path() + "/updates";
        c.trustedCertificatesPem = server.trustedCertificatesPem();
        c.timeoutMs = 10000;
        return c;
    }
    void publish(const QByteArray &feed, const QByteArray &signature)
    {
        server.setBody("/feed.json", feed);
        server.setBody("/feed.json.sig", signature);
    }
    // Pumps the event loop until the callback fires or 15 s pass. On timeout a default CheckResult
    // comes back, so the test fails on its checks instead of crashing on an empty optional.
    UpdateService::CheckResult check(UpdateService &service)
    {
        std::optional<UpdateService::CheckResult> result;
        service.check([&](const UpdateService::CheckResult &r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 15000));
        return result.value_or(UpdateService::CheckResult{});
    }
    UpdateService::DownloadResult download(UpdateService &service, const UpdateOffer &offer)
    {
        std::optional<UpdateService::DownloadResult> result;
        service.download(offer, {}, [&](const UpdateService::DownloadResult &r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 15000));
        return result.value_or(UpdateService::DownloadResult{});
    }

    // keys and server are constructed before configuration() or publish can use them.
    KeyPair keys;
    test::LocalHttpsServer server;
    QTemporaryDir downloads;
    // 2,200 bytes: a 22-character phrase repeated 100 times.
    const QByteArray payload = QByteArray("tolvi release archive ").repeated(100);
};

TEST_F(UpdateServiceTest, SignedNewerFeedIsAvailableAndItsDownloadIsVerifiedAndPrivate)
{
    // 9.9.9 is newer than the configured 1.0.0, and the download address is on the same local
    // server, so both requests rely on the trusted certificate.
    const QByteArray feed = feedJson("9.9.9", server.url("/tolvi-9.9.9.tar.gz"), payload);
    publish(feed, keys.sign(feed));
    server.setBody("/tolvi-9.9.9.tar.gz", payload);
    UpdateService service(configuration());

    const auto result = check(service);
    ASSERT_EQ(result.status, UpdateService::CheckResult::Status::updateAvailable)
        << result.message.toStdString();
    EXPECT_EQ(result.offer->version, "9.9.9");

    const auto downloaded = download(service, *result.offer);
    ASSERT_TRUE(downloaded.succeeded) << downloaded.message.toStdString();
    QFile file(downloaded.filePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), payload);
    EXPECT_EQ(QFileInfo(downloaded.filePath).path(), configuration().downloadFolder);
    // The saved file may have no owner-execute, group-read, other-read or other-execute bit.
    EXPECT_EQ(file.permissions() &
                  (QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup),
              QFile::Permissions());
}

TEST_F(UpdateServiceTest, ADownloadThatDiffersFromTheSignedHashLeavesNoFile)
{
    const QByteArray feed = feedJson("9.9.9", server.url("/tolvi.tar.gz"), payload);
    publish(feed, keys.sign(feed));
    QByteArray tampered = payload;
    // One changed byte keeps the size but changes the SHA-256, so rejecting it falls to the hash
    // check.
    tampered[5] = 'X';
    server.setBody("/tolvi.tar.gz", tampered);
    UpdateService service(configuration());
    const auto result = check(service);
    ASSERT_TRUE(result.offer);
    const auto downloaded = download(service, *result.offer);
    EXPECT_FALSE(downloaded.succeeded);
    EXPECT_EQ(downloaded.message, UpdateService::downloadUnverifiedText);
    // Hidden entries are listed too, so a leftover partial file would also fail the test.
    EXPECT_TRUE(
        QDir(configuration().downloadFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(UpdateServiceTest, BadFeedsAndServersGiveNoUpdateAndAClearMessage)
{
    const QByteArray good = feedJson("9.9.9", server.url("/t.tar.gz"), payload);
    QByteArray flipped = good;
    // One flipped bit at byte 12, signed as the original, must surface as the unverified message.
    flipped[12] = char(flipped[12] ^ 0x20);
    const QByteArray older = feedJson("0.5", server.url("/t.tar.gz"), payload);
    using Status = UpdateService::CheckResult::Status;
    struct Case
    {
        const char *name;
        QByteArray feed;
        QByteArray signature;
        Status expected;
        QString message;
    } cases[] = {
        {"flipped byte", flipped, keys.sign(good), Status::failed, UpdateService::unverifiedText},
        {"older version", older, keys.sign(older), Status::upToDate, {}},
        {"oversized signature", good, {}, Status::failed, UpdateService::unreachableText},
    };
    for (const Case &c : cases) {
        server.setBody("/feed.json", c.feed);
        // An empty signature in the table means the oversized case: a signature 10 bytes over the
        // limit. The service reports that as unreachable, not unverified.
        if (c.signature.isEmpty())
            server.setBody("/feed.json.sig", QByteArray(UpdateFeed::maxSignatureBytes + 10, 'A'));
        else
            server.setBody("/feed.json.sig", c.signature);
        // A new service for each case keeps checks apart, while the server's request log builds up
        // across cases.
        UpdateService service(configuration());
        const auto result = check(service);
        EXPECT_EQ(result.status, c.expected) << c.name;
        EXPECT_FALSE(result.offer) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
    }
}

TEST_F(UpdateServiceTest, NoNetworkAndPlainHttpAreFailuresNotCrashes)
{
    auto c = configuration();
    c.feedURL = QUrl("https://127.0.0.1:1/feed.json"); // nothing listens there
    UpdateService unreachable(c);
    EXPECT_EQ(check(unreachable).status, UpdateService::CheckResult::Status::failed);

    // A plain http feed must fail before any request is made; requestCount 0 shows the scheme is
    // refused up front.
    c.feedURL = QUrl("http://127.0.0.1/feed.json");
    UpdateService plain(c);
    EXPECT_EQ(check(plain).status, UpdateService::CheckResult::Status::failed);
    EXPECT_EQ(plain.requestCount(), 0);

    // The hash and size match payload, so only the http scheme can make this download fail.
    UpdateOffer offer{"9.9.9",
                      {},
                      QUrl("http://127.0.0.1/t.tar.gz"),
                      QCryptographicHash::hash(payload, QCryptographicHash::Sha256),
                      payload.size(),
                      {},
                      {}};
    UpdateService downloader(configuration());
    EXPECT_FALSE(download(downloader, offer).succeeded);
    EXPECT_EQ(downloader.requestCount(), 0);
}

TEST_F(UpdateServiceTest, WithoutAFeedAddressUpdatesAreNotAvailableAndNothingIsAsked)
{
    auto c = configuration();
    // An empty feed address marks a build with no update source.
    c.feedURL = QUrl();
    UpdateService service(c);
    const auto result = check(service);
    EXPECT_EQ(result.status, UpdateService::CheckResult::Status::notAvailableForBuild);
    EXPECT_EQ(result.message, "Updates are not available for this build.");
    EXPECT_EQ(service.requestCount(), 0);
    // Both the service's own count and the server's log must show nothing was asked.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateServiceTest, ScheduledFindBecomesThePendingUpdateAndTheUserClearsIt)
{
    const QByteArray feed = feedJson("9.9.9", server.url("/t.tar.gz"), payload);
    publish(feed, keys.sign(feed));
    InMemoryDefaultsStore defaults;
    // Building with false here and true in the next test is the only difference between the two
    // controllers; with false, start leads to a silent check.
    UpdaterController updater([this] { return configuration(); }, defaults, Scheduler::mainThread(),
                              false);
    int changes = 0;
    updater.onPendingUpdateChanged = [&] { ++changes; };
    updater.start();
    // start checks in the background, and the find becomes the pending update without opening a
    // window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.pendingUpdate().has_value(); }, 15000));
    EXPECT_EQ(updater.pendingUpdate()->version, "9.9.9");
    // The find must raise exactly one change notification.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(updater.window()); // found silently

    // The user's check shows the window; dealing with it clears the pending update.
    updater.checkForUpdates();
    ASSERT_TRUE(updater.window());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return updater.window()->state() == UpdateWindow::State::updateAvailable; }, 15000));
    EXPECT_EQ(updater.window()->buttonTitles(),
              (QStringList{"Later", "Open Release Page", "Install Update…"}));
    // Pressing Later clears the pending update and raises the second notification.
    updater.window()->press("Later");
    EXPECT_FALSE(updater.pendingUpdate());
    EXPECT_EQ(changes, 2);
}

TEST_F(UpdateServiceTest, DemonstrationModeAsksNothingAtLaunchButTheUserMayCheck)
{
    InMemoryDefaultsStore defaults;
    UpdaterController updater([this] { return configuration(); }, defaults, Scheduler::mainThread(),
                              true);
    updater.start();
    // The 300 ms wait gives any launch check time to reach the server, so an empty log afterwards
    // shows none was made.
    QTest::qWait(300);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(updater.hasController());

    const QByteArray feed = feedJson("0.1", server.url("/t.tar.gz"), payload);
    publish(feed, keys.sign(feed));
    updater.checkForUpdates();
    // The published 0.1 is older than 1.0.0, so the user's check ends in the up-to-date state.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return updater.window()->state() == UpdateWindow::State::upToDate; }, 15000));
    EXPECT_EQ(updater.window()->heading(), "You're up to date");
    EXPECT_FALSE(server.requests().isEmpty());
    updater.window()->close();
}

} // namespace
} // namespace tolvi
