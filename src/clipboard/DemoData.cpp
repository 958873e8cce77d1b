/*
 * Turns a constant table of ten samples into history items dated back from a given moment and
 * inserts each one through the repository. It then paints a sky with two ridges, encodes the
 * result as PNG, stores it through ImageStorage and inserts an image item that names the stored
 * files. sampleItem derives each item's date, hash, size and preview from one Sample. ridge builds
 * the outline that mountainsPicture fills twice. The text items are inserted before the picture is
 * made, so a picture that cannot be made or encoded leaves them in place.
 */
#include "clipboard/DemoData.h"

#include "clipboard/ContentHasher.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/MediaPath.h"
#include "database/ClipboardRepository.h"
#include "models/ClipboardFormatting.h"
#include "platform/ImageCodec.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tolvi::DemoData {

namespace {

// One row of the sample table; minutesAgo is subtracted from the seeding moment, and pinned also
// decides whether pinnedAt is set.
struct Sample
{
    ClipboardItemKind kind;
    const char *text;
    double minutesAgo;
    const char *appName;
    const char *bundleID;
    bool pinned;
};

// Rows are inserted in table order; only the first two are pinned.
constexpr Sample samples[] = {
    {ClipboardItemKind::link, "https://doc.qt.io/qt-6/qclipboard.html", 90, "Firefox ESR",
     "firefox-esr", true},
    {ClipboardItemKind::text,
     "Standup notes: shipped the new onboarding, next up is the settings pass.", 60, "Text Editor",
     "org.gnome.TextEditor", true},
    {ClipboardItemKind::link, "https://www.debian.org", 3, "Firefox ESR", "firefox-esr", false},
    {ClipboardItemKind::code, "def greet(name: str) -> str:\n    return f\"Hello, {name}!\"", 7,
     "Terminal", "org.gnome.Terminal", false},
    {ClipboardItemKind::email, "hello@example.com", 11, "Thunderbird", "thunderbird", false},
    {ClipboardItemKind::color, "#FF6B35", 16, "GNU Image Manipulation Program", "gimp", false},
    {ClipboardItemKind::text,
     "Thanks for the quick reply! I will take a look this afternoon and get back to you.", 24,
     "Thunderbird", "thunderbird", false},
    {ClipboardItemKind::link, "https://en.wikipedia.org/wiki/Clipboard_(computing)", 38,
     "Firefox ESR", "firefox-esr", false},
    {ClipboardItemKind::text, "Remember to send the invoice before Friday.", 52,
     "LibreOffice Writer", "libreoffice-writer", false},
    {ClipboardItemKind::text, "Lorem ipsum dolor sit amet, consectetur adipiscing elit.", 75,
     "Text Editor", "org.gnome.TextEditor", false},
};

// Twenty minutes before now, which dates the picture between the 16-minute and 24-minute samples.
constexpr qint64 pictureSecondsAgo = 1200;
// For the 1200 x 800 picture the scale is 240 / 1200 = 0.2, so the thumbnail comes out at 240 x
// 160.
constexpr double thumbnailMaxDimension = 240;

ClipboardItem sampleItem(const Sample &sample, const QDateTime &now)
{
    const QString text = QString::fromUtf8(sample.text);
    // Fractional minutes become whole milliseconds: 7 minutes gives 7 * 60 * 1000 = 420000 ms
    // before now.
    const QDateTime date = now.addMSecs(-qint64(std::llround(sample.minutesAgo * 60 * 1000)));
    // The hash and size come from the same text; byteSize counts UTF-8 bytes, so "#FF6B35" gives
    // 7.
    ClipboardItem item{.kind = sample.kind,
                       .textContent = text,
                       .sourceBundleID = QString::fromUtf8(sample.bundleID),
                       .sourceAppName = QString::fromUtf8(sample.appName),
                       .contentHash = ContentHasher::sha256(text),
                       .byteSize = text.toUtf8().size(),
                       .isPinned = sample.pinned,
                       .createdAt = date,
                       .lastCopiedAt = date};
    // pinnedAt stays unset for unpinned samples, so only pinned rows carry a pin date.
    if (sample.pinned)
        item.pinnedAt = date;
    // Link samples also fill url and take their title from hostOrWhole; all other kinds get a
    // preview cut to 120 characters.
    if (sample.kind == ClipboardItemKind::link) {
        item.url = text;
        item.previewTitle = hostOrWhole(text);
    } else {
        item.previewTitle = ClipboardFormatting::truncatedPreview(text, 120);
    }
    return item;
}

// A ridge from the left edge to the right one, closed along the bottom; `base` and
// `amplitude` are fractions of the height, measured from the bottom.
QPainterPath ridge(double width, double height, double base, double amplitude, double phase)
{
    QPainterPath path;
    path.moveTo(0, height);
    // Samples every 8 pixels from 0 to int(width); for a width of 1200 that is 151 points, the
    // last at exactly 1200, and the sine spans one and a half periods.
    for (int x = 0; x <= int(width); x += 8) {
        const double y =
            base * height + amplitude * height * std::sin(3 * M_PI * x / width + phase);
        // y is measured upward from the bottom, while painter coordinates grow downward, so it is
        // subtracted from the height.
        path.lineTo(x, height - y);
    }
    // Drops to the bottom-right corner; closeSubpath then returns to the start at the bottom-left,
    // which closes the shape along the bottom.
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

} // namespace

QImage mountainsPicture()
{
    constexpr int width = 1200;
    constexpr int height = 800;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A failed allocation is returned as the null image, which seed checks before encoding.
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Gradient stop 0 lies at the bottom edge and stop 1 at the top.
    QLinearGradient sky(0, height, 0, 0); // bottom to top
    sky.setColorAt(0.0, QColor::fromRgbF(0.99f, 0.74f, 0.45f));
    sky.setColorAt(0.5, QColor::fromRgbF(0.93f, 0.42f, 0.47f));
    sky.setColorAt(1.0, QColor::fromRgbF(0.36f, 0.27f, 0.62f));
    painter.fillRect(image.rect(), sky);

    // With no pen the ridges have no outline. The higher ridge is painted first, so the lower,
    // darker one drawn next covers its foot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.24f, 0.20f, 0.50f));
    painter.drawPath(ridge(width, height, 0.34, 0.07, 0.6));
    painter.setBrush(QColor::fromRgbF(0.13f, 0.12f, 0.30f));
    painter.drawPath(ridge(width, height, 0.20, 0.05, 2.2));
    // Ends painting before the image is returned.
    painter.end();
    return image;
}

void seed(ClipboardRepository &repository, const ImageStorage &imageStorage, const QDateTime &now)
{
    for (const Sample &sample : samples)
        repository.insertOrBumpDuplicate(sampleItem(sample, now));

    const QImage picture = mountainsPicture();
    // A picture that cannot be made or encoded ends the seeding without an image item; the text
    // items stay.
    if (picture.isNull())
        return;
    const std::optional<QByteArray> png = imageStorage.codec().encodePng(picture);
    if (!png || png->isEmpty())
        return;

    // The bytes are already PNG, so store keeps them as they are. The hash is therefore taken over
    // the same bytes that were written, and byteSize equals the PNG's length.
    const ImageStorage::StoredImage stored = imageStorage.store(*png, thumbnailMaxDimension);
    const QDateTime date = now.addSecs(-pictureSecondsAgo);
    repository.insertOrBumpDuplicate(ClipboardItem{
        .kind = ClipboardItemKind::image,
        .imageRelativePath = stored.relativePath,
        .thumbnailRelativePath = stored.thumbnailRelativePath,
        .previewTitle = QStringLiteral("Mountains.png"),
        .sourceBundleID = QStringLiteral("firefox-esr"),
        .sourceAppName = QStringLiteral("Firefox ESR"),
        .contentHash = ContentHasher::sha256(*png),
        .byteSize = stored.byteSize,
        .createdAt = date,
        .lastCopiedAt = date,
    });
}

} // namespace tolvi::DemoData
