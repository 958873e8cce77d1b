/*
 * Gives the program one HTTPS client library, loaded lazily. standard() builds a single
 * process-wide instance from standardCandidatePaths(). client() makes its one load attempt under a
 * once flag on first use and keeps both the library handle and the client the entry point returns.
 * Every later call returns the stored pointer, which stays null if that attempt failed.
 */
#include "platform/linux/HttpsModule.h"

#include "platform/linux/ModuleLibrary.h"

#include <QLibrary>

namespace tolvi {

HttpsModule::HttpsModule(QStringList candidatePaths) : m_candidatePaths(std::move(candidatePaths))
{
}

// The library stays loaded: a request handed out earlier may still be under way.
HttpsModule::~HttpsModule() = default;

HttpsModule &HttpsModule::standard()
{
    static HttpsModule module(standardCandidatePaths());
    return module;
}

QStringList HttpsModule::standardCandidatePaths()
{
#ifdef TOLVI_HTTPS_BUILD_PATH
    const QString buildPath = QStringLiteral(TOLVI_HTTPS_BUILD_PATH);
#else
    // Without the build-time macro the build path is empty.
    const QString buildPath;
#endif
    return ModuleLibrary::standardCandidatePaths(QStringLiteral("libtolvi_https.so"), buildPath);
}

const HttpsClient *HttpsModule::client()
{
    std::call_once(m_loadOnce, [this] {
        m_library = ModuleLibrary::loadFirst(
            m_candidatePaths, "libtolvi_https.so", httpsClientEntryPoint,
            [this](void (*entry)()) {
                // The callback succeeds only when the entry returns a non-null client.
                m_client = reinterpret_cast<HttpsClientEntry>(entry)();
                return m_client != nullptr;
            },
            "HTTPS unavailable, update checks and usage signals will fail:");
    });
    return m_client;
}

} // namespace tolvi
