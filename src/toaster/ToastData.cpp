/*
 * Maps each toast style to the name of the symbol drawn with it; loading has none.
 */
#include "toaster/ToastData.h"

namespace tolvi {

std::optional<QString> toastSystemImageName(ToastStyle style)
{
    switch (style) {
    case ToastStyle::success:
        return QStringLiteral("checkmark.circle.fill");
    case ToastStyle::info:
        return QStringLiteral("info.circle.fill");
    case ToastStyle::error:
        return QStringLiteral("exclamationmark.triangle.fill");
    case ToastStyle::loading:
        return std::nullopt;
    }
    // Reached only for a value outside the four named styles.
    return std::nullopt;
}

} // namespace tolvi
