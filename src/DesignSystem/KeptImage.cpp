#include "DesignSystem/KeptImage.h"

namespace tolvi::KeptImage {

QPixmap pixmap(const QImage &painted)
{
    // copy() makes new image data; the engine belongs to the painted image's data.
    return QPixmap::fromImage(painted.copy());
}

} // namespace tolvi::KeptImage
