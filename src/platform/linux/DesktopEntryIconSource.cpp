/*
 * Finds an application's icon through its desktop entry. The Icon key is taken as a file when it
 * is an absolute path; otherwise it is looked up by name in the hicolor theme and then in
 * /usr/share/pixmaps. The file is decoded at about 64 pixels. ApplicationIconSource::system()
 * hands out the one DesktopEntryIconSource.
 */
#include "platform/ApplicationIconSource.h"
#include "platform/linux/DesktopEntryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

namespace tolvi {

namespace {

// Icons are shown at 14 to 16 points; this size leaves room for high-density screens
// without decoding huge images.
constexpr int preferredEdge = 64;

QString iconKeyOfEntry(const QString &desktopId)
{
    const QString path = DesktopEntryFile::locate(desktopId);
    return path.isEmpty() ? QString() : DesktopEntryFile::read(path).icon;
}

std::optional<QImage> readImage(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // Images larger than 64 pixels on a side are decoded scaled to fit 64x64 with their aspect
    // ratio kept, so 256x128 reads as 64x32. Other SVGs, and images whose size the reader cannot
    // tell, are asked for 64x64. Smaller bitmaps keep their own size.
    if (size.isValid() && (size.width() > preferredEdge || size.height() > preferredEdge))
        reader.setScaledSize(size.scaled(preferredEdge, preferredEdge, Qt::KeepAspectRatio));
    else if (!size.isValid() || path.endsWith(QLatin1String(".svg")))
        reader.setScaledSize(QSize(preferredEdge, preferredEdge));
    QImage image = reader.read();
    // A missing or undecodable file gives no icon.
    if (image.isNull())
        return std::nullopt;
    return image;
}

// The icon file for a theme icon name: the hicolor theme (every application installs its
// icon there) from the largest fitting size down, then the old pixmaps folder.
QString iconFileForName(const QString &name)
{
    static const char *const sizes[] = {"scalable", "256x256", "128x128", "96x96", "64x64",
                                        "48x48",    "32x32",   "24x24",   "22x22", "16x16"};
    static const char *const extensions[] = {".svg", ".png", ".xpm"};
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Sizes form the outer loop, so a larger size in any data folder beats a smaller one in an
    // earlier folder. Within one size the first folder in XDG order wins, and SVG is tried before
    // PNG and PNG before XPM.
    for (const char *size : sizes) {
        for (const QString &dataDir : dataDirs) {
            const QString base = dataDir + QStringLiteral("/icons/hicolor/") + QLatin1String(size)
                + QStringLiteral("/apps/") + name;
            for (const char *extension : extensions) {
                if (QFileInfo::exists(base + QLatin1String(extension)))
                    return base + QLatin1String(extension);
            }
        }
    }
    for (const char *extension : extensions) {
        const QString path = QStringLiteral("/usr/share/pixmaps/") + name + QLatin1String(extension);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

class DesktopEntryIconSource final : public ApplicationIconSource
{
public:
    std::optional<QImage> iconForApplication(const QString &desktopId) const override
    {
        const QString icon = iconKeyOfEntry(desktopId);
        if (icon.isEmpty())
            return std::nullopt;
        if (QDir::isAbsolutePath(icon))
            return readImage(icon);
        QString name = icon;
        // Strips a file extension that some entries put on a theme name; each listed extension is
        // four characters long, hence chop(4).
        for (const char *extension : {".png", ".svg", ".xpm"}) {
            if (name.endsWith(QLatin1String(extension)))
                name.chop(4);
        }
        const QString file = iconFileForName(name);
        if (file.isEmpty())
            return std::nullopt;
        return readImage(file);
    }
};

} // namespace

// A function-local static: built on first use and shared by every caller.
ApplicationIconSource &ApplicationIconSource::system()
{
    static DesktopEntryIconSource source;
    return source;
}

} // namespace tolvi
