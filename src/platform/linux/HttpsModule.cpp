#include "platform/linux/HttpsModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QtDebug>

namespace tolvi {

namespace {
constexpr char moduleFileName[] = "libtolvi_https.so";
}

HttpsModule::HttpsModule(QStringList candidatePaths)
    : m_candidatePaths(std::move(candidatePaths))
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
    QStringList paths;
    if (QCoreApplication::instance()) {
        const QDir programFolder(QCoreApplication::applicationDirPath());
        paths << programFolder.filePath(moduleFileName);
#ifdef TOLVI_MODULE_INSTALL_DIR
        // Where cmake --install puts it: lib/tolvi beside the program's bin folder.
        paths << QDir::cleanPath(programFolder.filePath(
            QStringLiteral(TOLVI_MODULE_INSTALL_DIR "/") + QLatin1String(moduleFileName)));
#endif
    }
#ifdef TOLVI_HTTPS_BUILD_PATH
    // Tests, benchmarks and the program run from the build tree find it where it was built.
    paths << QStringLiteral(TOLVI_HTTPS_BUILD_PATH);
#endif
    return paths;
}

const HttpsClient *HttpsModule::client()
{
    std::call_once(m_loadOnce, [this] { load(); });
    return m_client;
}

void HttpsModule::load()
{
    QStringList failures;
    for (const QString &path : m_candidatePaths) {
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load()) {
            failures << library->errorString();
            continue;
        }
        const auto entry =
            reinterpret_cast<HttpsClientEntry>(library->resolve(httpsClientEntryPoint));
        const HttpsClient *client = entry ? entry() : nullptr;
        if (!client) {
            failures << QStringLiteral("%1: no %2").arg(path, QLatin1String(httpsClientEntryPoint));
            library->unload();
            continue;
        }
        m_library = std::move(library);
        m_client = client;
        return;
    }
    if (m_candidatePaths.isEmpty())
        failures << QStringLiteral("no place to look for %1").arg(QLatin1String(moduleFileName));
    qWarning().noquote() << "HTTPS unavailable, update checks and usage signals will fail:"
                         << failures.join(QStringLiteral("; "));
}

} // namespace tolvi
