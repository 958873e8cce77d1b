/*
 * Tests that the system application icon source finds an application's icon through the Icon key
 * of its desktop entry. SetUp creates the applications folder under the writable generic data
 * location. writeEntry writes a .desktop file there, and writeIcon saves a 48x48 image filled with
 * one colour. Each test writes its entries and icons first, then asks
 * ApplicationIconSource::system() for an id and checks one pixel's colour to tell which file it
 * loaded.
 */
#include "platform/ApplicationIconSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir().mkpath(dataHome + QStringLiteral("/applications"));
    }

    void writeEntry(const QString &id, const QString &iconLine)
    {
        QFile file(dataHome + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Example\n");
        // After the Icon line comes a [Desktop Action New] group with its own Icon key, so the
        // expected results hold only if keys outside the [Desktop Entry] group are not taken.
        file.write(iconLine.toUtf8() + "\n[Desktop Action New]\nIcon=wrong-group\n");
    }

    QString writeIcon(const QString &relativePath, const QColor &colour)
    {
        const QString path = dataHome + QLatin1Char('/') + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        // Every icon is a single colour, so the pixel at (10, 10) is enough to tell which file was
        // loaded.
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(colour);
        // EXPECT rather than ASSERT, because gtest's ASSERT_* macros can only be used in functions
        // that return void.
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
    // This entry names its icon by an absolute path instead of by a theme name.
    writeEntry(QStringLiteral("org.example.Absolute"), QStringLiteral("Icon=") + absolute);

    const auto themed = ApplicationIconSource::system().iconForApplication(QStringLiteral("org.example.Themed"));
    ASSERT_TRUE(themed.has_value());
    EXPECT_EQ(themed->pixelColor(10, 10), QColor(Qt::green));
    const auto own = ApplicationIconSource::system().iconForApplication(QStringLiteral("org.example.Absolute"));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(DesktopEntryIcons, ScalableIconsAreRenderedAtAModestSize)
{
    // A 512x512 solid red SVG in the scalable folder; the test expects it back at 64x64, not at
    // its declared size.
    const QString path = dataHome + QStringLiteral("/icons/hicolor/scalable/apps/org.example.Vector.svg");
    QDir().mkpath(QFileInfo(path).path());
    QFile svg(path);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512">)"
              R"(<rect width="512" height="512" fill="#ff0000"/></svg>)");
    svg.close();
    // The Icon value keeps its .svg suffix, and the lookup is still expected to find the file.
    writeEntry(QStringLiteral("org.example.Vector"), QStringLiteral("Icon=org.example.Vector.svg"));

    const auto icon = ApplicationIconSource::system().iconForApplication(QStringLiteral("org.example.Vector"));
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->size(), QSize(64, 64));
    EXPECT_EQ(icon->pixelColor(32, 32), QColor(Qt::red));
}

TEST_F(DesktopEntryIcons, MissingApplicationsIconsAndUnsafeIdsGiveNothing)
{
    writeEntry(QStringLiteral("org.example.NoIconFile"), QStringLiteral("Icon=org.example.NotThere"));
    writeEntry(QStringLiteral("org.example.NoIconKey"), QStringLiteral("Comment=none"));
    // In order: an id with no desktop entry, an entry whose icon name matches no file, an entry
    // with an Icon key only outside its main group, an id that climbs out of the applications
    // folder with "..", and the empty id; each must give nullopt.
    for (const char *id : {"org.example.NotInstalled", "org.example.NoIconFile", "org.example.NoIconKey",
                           "../applications/org.example.NoIconFile", ""}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(ApplicationIconSource::system().iconForApplication(QString::fromLatin1(id)).has_value());
    }
}

} // namespace
} // namespace tolvi
