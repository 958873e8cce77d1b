/*
 * Opens one ICU formatter for a medium-length time without a date, in the default locale and time
 * zone. Each call to format uses it under the mutex. When ICU failed to open the formatter or to
 * format, the result falls back to Qt's "h:mm:ss AP" pattern in local time.
 */
#include "logbook/MediumTimeFormatter.h"

#include <unicode/udat.h>

namespace tolvi {

struct MediumTimeFormatter::Impl
{
    UDateFormat *format = nullptr;
    ~Impl()
    {
        if (format)
            udat_close(format);
    }
};

MediumTimeFormatter::MediumTimeFormatter() : m_impl(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    // A null locale and time zone select ICU's defaults; on failure the handle is dropped, so
    // every format call uses the fallback.
    m_impl->format = udat_open(UDAT_MEDIUM, UDAT_NONE, nullptr, nullptr, -1, nullptr, -1, &status);
    if (U_FAILURE(status)) {
        m_impl->format = nullptr;
    }
}

MediumTimeFormatter::~MediumTimeFormatter() = default;

QString MediumTimeFormatter::format(const QDateTime &time) const
{
    // Checked before locking, since the handle is set only in the constructor.
    if (!m_impl->format)
        return time.toLocalTime().toString(QStringLiteral("h:mm:ss AP"));
    std::lock_guard lock(m_mutex);
    // Holds 128 code units; a longer result makes udat_format report an error, and the fallback is
    // used.
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(m_impl->format, UDate(time.toMSecsSinceEpoch()), buffer,
                                       int32_t(std::size(buffer)), nullptr, &status);
    if (U_FAILURE(status))
        return time.toLocalTime().toString(QStringLiteral("h:mm:ss AP"));
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

const MediumTimeFormatter &MediumTimeFormatter::shared()
{
    // A function-local static: opened once, on first use, and shared by every thread.
    static const MediumTimeFormatter formatter;
    return formatter;
}

} // namespace tolvi
