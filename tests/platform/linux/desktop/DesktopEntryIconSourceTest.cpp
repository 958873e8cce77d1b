/*
 * Checks that ApplicationIconSource::system() turns a desktop entry's Icon key into an image. The
 * cases cover theme names, absolute paths, very large PNGs, SVGs, the order in which icon themes
 * are searched, and the entries that give no icon. A fixture writes entries and icon files under
 * the generic data location. Each entry ends with a Desktop Action group whose own Icon key must
 * not be used. Every test icon is one solid colour, so a result is checked by its size and the
 * colour of a single pixel. One test switches QIcon's theme name and sets it back at the end.
 */
#include "platform/ApplicationIconSource.h"
#include "support/LargePng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Desktop entries and hicolor icons written into the test's private data folder, which the
// XDG lookups search first.
class DesktopEntryIcons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept as a field because entries, icons and themes are all placed relative to it.
        dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir().mkpath(dataHome + QStringLiteral("/applications"));
    }

    void writeEntry(const QString &id, const QString &iconLine)
    {
        QFile file(dataHome + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Example\n");
        // Only the Icon in [Desktop Entry] counts. The action group's wrong-group value is there
        // to tell the two apart.
        file.write(iconLine.toUtf8() + "\n[Desktop Action New]\nIcon=wrong-group\n");
    }

    QString writeIcon(const QString &relativePath, const QColor &colour)
    {
        const QString path = dataHome + QLatin1Char('/') + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        // The image is 48x48 to match the size folder it goes into. ARGB32 keeps the fill colour
        // exact, so pixelColor compares equal.
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(colour);
        // EXPECT is used here because ASSERT cannot appear in a function that returns a value.
        // QImage::save picks the format from the file's suffix.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString dataHome;
};

TEST_F(DesktopEntryIcons, ThemeIconsAndAbsolutePathsAreFound)
{
    writeIcon(QStringLiteral("icons/hicolor/48x48/apps/org.example.Themed.png"), Qt::green);
    writeEntry(QStringLiteral("org.example.Themed"), QStringLiteral("Icon=org.example.Themed"));
    const QString absolute = writeIcon(QStringLiteral("elsewhere/own.png"), Qt::blue);
    writeEntry(QStringLiteral("org.example.Absolute"), QStringLiteral("Icon=") + absolute);

    const auto themed =
        ApplicationIconSource::system().iconForApplication(QStringLiteral("org.example.Themed"));
    ASSERT_TRUE(themed.has_value());
    // Pixel (10, 10) lies well inside the icon, so any scaling leaves its colour alone.
    EXPECT_EQ(themed->pixelColor(10, 10), QColor(Qt::green));
    const auto own =
        ApplicationIconSource::system().iconForApplication(QStringLiteral("org.example.Absolute"));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->pixelColor(10, 10), QColor(Qt::blue));
}

// An icon file whose full-size pixels would take 300 MiB is read row by row at icon size.
TEST_F(DesktopEntryIcons, AnIconFileOfAnySizeIsReadAtIconSize)
{
    const QString path = dataHome + QStringLiteral("/elsewhere/poster.png");
    QDir().mkpath(QFileInfo(path).path());
    // The callback fills every row of 9000 pixels with three bytes per pixel, all (0, 200, 0), and
    // the result is checked at (10, 10).
    test::writePngByRows(path, QSize(9000, 9000), false, false, [](int, unsigned char *row) {
        for (int x = 0; x < 9000; ++x) {
            row[3 * x] = 0;
            row[3 * x + 1] = 200;
            row[3 * x + 2] = 0;
        }
    });
    writeEntry(QStringLiteral("org.example.Poster"), QStringLiteral("Icon=") + path);
    const auto icon =
        ApplicationIconSource::system().iconForApplication(QStringLiteral("org.example.Poster"));
    ASSERT_TRUE(icon.has_value());
    // Whatever the file's size, 9000 pixels here and 512 for the SVG below, the icon comes back at
    // 64x64.
    EXPECT_EQ(icon->size(), QSize(64, 64));
    EXPECT_EQ(icon->pixelColor(10, 10), QColor(0, 200, 0));
}

TEST_F(DesktopEntryIcons, ScalableIconsAreRenderedAtAModestSize)
{
    // The SVG declares 512x512 and is filled by one red rectangle. Pixel (32, 32) is the centre of
    // the 64x64 result.
    const QString path =
        dataHome + QStringLiteral("/icons/hicolor/scalable/apps/org.example.Vector.svg");
    QDir().mkpath(QFileInfo(path).path());
    QFile svg(path);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512">)"
              R"(<rect width="512" height="512" fill="#ff0000"/></svg>)");
    svg.close();
    // The Icon value keeps its .svg suffix, and the lookup still finds the file in hicolor's
    // scalable folder.
    writeEntry(QStringLiteral("org.example.Vector"), QStringLiteral("Icon=org.example.Vector.svg"));

    const auto icon =
        ApplicationIconSource::system().iconForApplication(QStringLiteral("org.example.Vector"));
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->size(), QSize(64, 64));
    EXPECT_EQ(icon->pixelColor(32, 32), QColor(Qt::red));
}

// An icon theme of the test's own, as the desktop's theme (Adwaita, Breeze, Papirus…) is.
void writeTheme(const QString &dataHome, const QString &name)
{
    const QString folder = dataHome + QStringLiteral("/icons/") + name;
    QDir().mkpath(folder);
    QFile index(folder + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The index lists one fixed 48x48 folder and inherits hicolor. Under the icon theme rules, a
    // name missing from this theme is then looked up in hicolor.
    index.write(
        "[Icon Theme]\nName=" + name.toUtf8() +
        "\nInherits=hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
}

TEST_F(DesktopEntryIcons, TheDesktopsIconThemeComesFirstThenHicolorThenPixmaps)
{
    writeTheme(dataHome, QStringLiteral("TolviTestTheme"));
    // This name exists both in the test theme (cyan) and in hicolor (green). Expecting cyan shows
    // that the current theme is searched first.
    writeIcon(QStringLiteral("icons/TolviTestTheme/48x48/apps/org.example.Both.png"), Qt::cyan);
    writeIcon(QStringLiteral("icons/hicolor/48x48/apps/org.example.Both.png"), Qt::green);
    writeIcon(QStringLiteral("icons/hicolor/48x48/apps/org.example.HicolorOnly.png"), Qt::yellow);
    // A name found in no theme is taken from the pixmaps folder.
    writeIcon(QStringLiteral("pixmaps/org.example.Pixmap.png"), Qt::magenta);
    // A theme file that is no image: the lookup goes on and ends without a crash.
    const QString broken =
        dataHome + QStringLiteral("/icons/TolviTestTheme/48x48/apps/org.example.Broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // Each entry's Icon value is its own id, so these lookups go by icon name and not by path.
    for (const char *id : {"org.example.Both", "org.example.HicolorOnly", "org.example.Pixmap",
                           "org.example.Broken"})
        writeEntry(QString::fromLatin1(id), QStringLiteral("Icon=") + QString::fromLatin1(id));

    // The theme name is process-wide, so it is saved here and restored after the checks.
    const QString before = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("TolviTestTheme"));
    const struct
    {
        const char *id;
        QColor colour;
    } cases[] = {{"org.example.Both", Qt::cyan},
                 {"org.example.HicolorOnly", Qt::yellow},
                 {"org.example.Pixmap", Qt::magenta}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const auto icon =
            ApplicationIconSource::system().iconForApplication(QString::fromLatin1(c.id));
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->pixelColor(10, 10), c.colour);
    }
    const auto brokenIcon =
        ApplicationIconSource::system().iconForApplication(QStringLiteral("org.example.Broken"));
    // Either no icon comes back, or one that is not null: the unreadable file is never passed on
    // as an empty image.
    EXPECT_TRUE(!brokenIcon || !brokenIcon->isNull());

    // A theme the desktop names but that is not installed (removed since it was chosen): hicolor.
    QIcon::setThemeName(QStringLiteral("TolviRemovedTheme"));
    // The named theme has no folder, so the lookup falls to hicolor and finds the yellow icon.
    const auto fallback = ApplicationIconSource::system().iconForApplication(
        QStringLiteral("org.example.HicolorOnly"));
    ASSERT_TRUE(fallback.has_value());
    EXPECT_EQ(fallback->pixelColor(10, 10), QColor(Qt::yellow));
    QIcon::setThemeName(before);
}

TEST_F(DesktopEntryIcons, MissingApplicationsIconsAndUnsafeIdsGiveNothing)
{
    // The Icon name here exists in no theme or folder. NoIconKey has no Icon line in its [Desktop
    // Entry] group, although its action group still has one.
    writeEntry(QStringLiteral("org.example.NoIconFile"),
               QStringLiteral("Icon=org.example.NotThere"));
    writeEntry(QStringLiteral("org.example.NoIconKey"), QStringLiteral("Comment=none"));
    // The ../ id would reach an existing entry by path, and it is refused like the empty id.
    for (const char *id : {"org.example.NotInstalled", "org.example.NoIconFile",
                           "org.example.NoIconKey", "../applications/org.example.NoIconFile", ""}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(ApplicationIconSource::system()
                         .iconForApplication(QString::fromLatin1(id))
                         .has_value());
    }
}

} // namespace
} // namespace tolvi
