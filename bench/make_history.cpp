// Writes a realistic history into a data folder, for measured runs of the program:
//   tolvi-make-history [--items N] [--images N] [--image-size WxH] [--no-huge-texts] FOLDER
// FOLDER becomes the data folder (tolvi.sqlite and Images/), made private when missing.
//   tolvi-make-history --screenshot FILE [--image-size WxH]
// writes one screenshot-like PNG instead, for a measured copy.

#include "support/RealisticHistory.h"

#include "clipboard/ImageStorage.h"
#include "database/AppDatabase.h"
#include "platform/linux/files/FileTree.h"
#include "platform/linux/files/FreedesktopTrash.h"
#include "platform/linux/media/QtImageCodec.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

using namespace tolvi;

int main(int argc, char **argv)
{
    // Drawing the screenshots needs fonts, not a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a realistic history."));
    parser.addHelpOption();
    const QCommandLineOption items(QStringLiteral("items"), QStringLiteral("Items in all."),
                                   QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption images(QStringLiteral("images"),
                                    QStringLiteral("Screenshots among them."), QStringLiteral("N"),
                                    QStringLiteral("0"));
    const QCommandLineOption imageSize(QStringLiteral("image-size"),
                                       QStringLiteral("Size of the screenshots."),
                                       QStringLiteral("WxH"), QStringLiteral("1920x1080"));
    const QCommandLineOption noHugeTexts(QStringLiteral("no-huge-texts"),
                                         QStringLiteral("Leave out the multi-megabyte texts."));
    const QCommandLineOption screenshotFile(QStringLiteral("screenshot"),
                                            QStringLiteral("Write one screenshot to FILE."),
                                            QStringLiteral("FILE"));
    parser.addOptions({items, images, imageSize, noHugeTexts, screenshotFile});
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The data folder."));
    parser.process(application);
    if (parser.positionalArguments().size() != (parser.isSet(screenshotFile) ? 0 : 1))
        parser.showHelp(2);

    bench::HistoryShape shape;
    shape.items = parser.value(items).toInt();
    shape.images = parser.value(images).toInt();
    shape.hugeTexts = !parser.isSet(noHugeTexts);
    const QStringList size = parser.value(imageSize).split(QLatin1Char('x'));
    if (size.size() == 2) {
        shape.imageWidth = size[0].toInt();
        shape.imageHeight = size[1].toInt();
    }
    if (shape.items <= 0 || shape.images < 0 || shape.imageWidth <= 0 || shape.imageHeight <= 0) {
        std::fprintf(stderr, "tolvi-make-history: bad counts or sizes\n");
        return 2;
    }

    if (parser.isSet(screenshotFile)) {
        QFile file(parser.value(screenshotFile));
        const bool written =
            file.open(QIODevice::WriteOnly) &&
            file.write(bench::screenshot(shape.imageWidth, shape.imageHeight, 1)) > 0;
        return written ? 0 : 1;
    }

    const QString folder = parser.positionalArguments().first();
    FileTree::makePrivateDirectory(folder);
    AppDatabase database(QDir(folder).filePath(QStringLiteral("tolvi.sqlite")));
    QtImageCodec codec;
    FreedesktopTrash trash;
    const ImageStorage imageStorage(folder, codec, trash);
    // The newest item five minutes old, as a history stands a while after its last copy: a
    // row younger than a minute redraws its age every second, which a probe that watches the
    // panel's pixels for the end of a search would take for the result still being drawn.
    constexpr qint64 newestAgeSeconds = 5 * 60;
    bench::fill(database, shape, QDateTime::currentDateTimeUtc().addSecs(-newestAgeSeconds),
                &imageStorage);
    return 0;
}
