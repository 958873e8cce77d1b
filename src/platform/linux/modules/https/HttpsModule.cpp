/*
 * Specialises standard() for the HTTPS module: one instance for the whole program, made on first
 * use, searched at the candidate paths for its file.
 */
#include "platform/linux/modules/https/HttpsModule.h"

namespace tolvi {

template <> HttpsModule &HttpsModule::standard()
{
#ifdef TOLVI_HTTPS_BUILD_PATH
    const QString buildPath = QStringLiteral(TOLVI_HTTPS_BUILD_PATH);
#else
    const QString buildPath;
#endif
    static HttpsModule module(
        ModuleLibrary::standardCandidatePaths(QString::fromLatin1(httpsModule.fileName), buildPath),
        httpsModule);
    return module;
}

} // namespace tolvi
