#include "platform/ApplicationIconSource.h"
#include "platform/linux/desktop/DesktopEntryFile.h"
#include "platform/linux/desktop/DesktopIconTheme.h"
#include "platform/linux/files/RegularFile.h"
#include "platform/linux/media/PngRowDecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QStandardPaths>

#include <mutex>

namespace tolvi {

namespace {

// Icons are shown at 14 to 16 points; this size leaves room for high-density screens
// without decoding huge images.
constexpr int preferredEdge = 64;

std::optional<QImage> readImage(const QString &path)
{
    // A PNG is read row by row straight into the icon's size: an icon file of any size costs
    // no more memory than a small one.
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        const RegularFile::Descriptor descriptor = RegularFile::open(path);
        QFile file;
        if (!descriptor.isValid() ||
            !file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return std::nullopt;
        if (PngRowDecoder::isPng(file.peek(8))) {
            std::optional<ScaledImage> scaled = PngRowDecoder::decode(file, [](const QSize &size) {
                return size.scaled(preferredEdge, preferredEdge, Qt::KeepAspectRatio);
            });
            if (!scaled)
                return std::nullopt;
            return std::move(scaled->image);
        }
    }
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > preferredEdge || size.height() > preferredEdge))
        reader.setScaledSize(size.scaled(preferredEdge, preferredEdge, Qt::KeepAspectRatio));
    else if (!size.isValid() || path.endsWith(QLatin1String(".svg")))
        reader.setScaledSize(QSize(preferredEdge, preferredEdge));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// The folders icon themes live in, by the XDG rules: ~/.icons, then "icons" in each data
// folder. Qt's platform integration knows them on a desktop; without one (offscreen) they
// are added here.
QStringList themeFolders()
{
    QStringList folders{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString &dataDir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(dataDir + QStringLiteral("/icons"));
    return folders;
}

// The icon of a theme icon name through Qt's icon-theme lookup: the desktop's theme (Adwaita,
// Breeze, Papirus…; on GNOME the one chosen in its settings), the themes it inherits, and
// hicolor, where every application installs its icon. Qt's icon loader is one shared object, so
// lookups take turns.
std::optional<QImage> themeIcon(const QString &name)
{
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    QStringList searchPaths = QIcon::themeSearchPaths();
    bool changed = false;
    for (const QString &folder : themeFolders()) {
        if (!searchPaths.contains(folder)) {
            searchPaths.append(folder);
            changed = true;
        }
    }
    if (changed)
        QIcon::setThemeSearchPaths(searchPaths);
    DesktopIconTheme::settle();

    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        return std::nullopt;
    const QImage image = icon.pixmap(QSize(preferredEdge, preferredEdge)).toImage();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// The old pixmaps folders, which some applications still install into instead of a theme.
QString pixmapFile(const QString &name)
{
    static const char *const extensions[] = {".png", ".svg", ".xpm"};
    QStringList folders;
    for (const QString &dataDir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(dataDir + QStringLiteral("/pixmaps"));
    if (!folders.contains(QStringLiteral("/usr/share/pixmaps")))
        folders.append(QStringLiteral("/usr/share/pixmaps"));
    for (const QString &folder : folders) {
        for (const char *extension : extensions) {
            const QString path = folder + u'/' + name + QLatin1String(extension);
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

class DesktopEntryIconSource final : public ApplicationIconSource
{
public:
    std::optional<QImage> iconForApplication(const QString &desktopId) const override
    {
        const std::optional<DesktopEntryFile::Fields> entry = DesktopEntryFile::find(desktopId);
        if (!entry || entry->icon.isEmpty())
            return std::nullopt;
        if (QDir::isAbsolutePath(entry->icon))
            return readImage(entry->icon);
        // A theme name, though some entries write a file name with its extension.
        QString name = entry->icon;
        for (const char *extension : {".png", ".svg", ".xpm"}) {
            if (name.endsWith(QLatin1String(extension)))
                name.chop(4);
        }
        if (name.isEmpty() || name.contains(u'/'))
            return std::nullopt;
        if (std::optional<QImage> image = themeIcon(name))
            return image;
        const QString file = pixmapFile(name);
        if (file.isEmpty())
            return std::nullopt;
        return readImage(file);
    }
};

} // namespace

ApplicationIconSource &ApplicationIconSource::system()
{
    static DesktopEntryIconSource source;
    return source;
}

} // namespace tolvi
