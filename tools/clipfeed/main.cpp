// clipfeed: owns the CLIPBOARD selection with the given MIME parts, as a copy in another
// application would, until the time is up or another client takes the selection.
//
//   clipfeed [--seconds N] MIME=VALUE | MIME=@FILE ...
//
// e.g. clipfeed text/plain=hi x-kde-passwordManagerHint=secret
//      clipfeed image/png=@shot.png image/tiff=@shot.tiff
// Prints "ready" once it owns the selection. Exits 0 when the time is up or ownership is
// lost, 2 on bad arguments, 3 when the selection could not be taken.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();

    double seconds = 10;
    auto *mime = new QMimeData;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--seconds") && i + 1 < arguments.size()) {
            seconds = arguments.at(++i).toDouble();
            continue;
        }
        const int eq = argument.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "clipfeed: expected MIME=VALUE or MIME=@FILE, got %s\n",
                         qPrintable(argument));
            return 2;
        }
        const QString format = argument.left(eq);
        const QString value = argument.mid(eq + 1);
        QByteArray bytes;
        if (value.startsWith(QLatin1Char('@'))) {
            QFile file(value.mid(1));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "clipfeed: cannot read %s\n", qPrintable(file.fileName()));
                return 2;
            }
            bytes = file.readAll();
        } else {
            bytes = value.toUtf8();
        }
        mime->setData(format, bytes);
    }
    if (mime->formats().isEmpty()) {
        std::fprintf(stderr, "usage: clipfeed [--seconds N] MIME=VALUE|MIME=@FILE ...\n");
        return 2;
    }

    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    if (!clipboard->ownsClipboard()) {
        std::fprintf(stderr, "clipfeed: could not take the clipboard\n");
        return 3;
    }
    QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTimer::singleShot(int(seconds * 1000), &app, &QCoreApplication::quit);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
