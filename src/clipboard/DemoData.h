#pragma once

#include <QDateTime>
#include <QImage>

namespace tolvi {

class ClipboardRepository;
class ImageStorage;

// The sample history of demonstration mode: ten texts of various kinds from well-known
// applications and one generated picture, so the panel, the menu and search have
// something to show on a fresh, throw-away database.
namespace DemoData {

// Stores the samples dated back from `now`, then the picture. A failing insert or image
// store is rethrown (what was stored before stays); a picture that cannot be made is
// skipped silently.
void seed(ClipboardRepository &repository, const ImageStorage &imageStorage, const QDateTime &now);

// The picture: two mountain ridges under an evening sky, 1200 x 800 pixels.
QImage mountainsPicture();

} // namespace DemoData
} // namespace tolvi
