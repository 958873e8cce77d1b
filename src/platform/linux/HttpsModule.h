#pragma once

#include "platform/linux/HttpsClient.h"

#include <QStringList>

#include <memory>
#include <mutex>

class QLibrary;

namespace tolvi {

// Loads the HTTPS module the first time something is sent, never before, and keeps it
// loaded for the rest of the run. When the module is missing or does not fit, the reason is
// warned about once and every later call answers "no client": update checks and usage
// signals then fail the way an unreachable server does.
class HttpsModule
{
public:
    // Tried in order; the first that loads wins.
    explicit HttpsModule(QStringList candidatePaths);
    ~HttpsModule();
    HttpsModule(const HttpsModule &) = delete;
    HttpsModule &operator=(const HttpsModule &) = delete;

    // The program's module: beside the executable, where cmake --install puts it, else
    // where the build put it.
    static HttpsModule &standard();
    static QStringList standardCandidatePaths();

    // Null when the module cannot be loaded.
    const HttpsClient *client();

private:
    const QStringList m_candidatePaths;
    std::once_flag m_loadOnce;
    std::unique_ptr<QLibrary> m_library;
    const HttpsClient *m_client = nullptr;
};

} // namespace tolvi
