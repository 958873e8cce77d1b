// clipfeed: owns the CLIPBOARD selection with the given MIME parts, as a copy in another
// application would, until the time is up or another client takes the selection.
//
//   clipfeed [--seconds N] [RAW OPTIONS] MIME=VALUE | MIME=@FILE | MIME=#SIZE ...
//
// e.g. clipfeed text/plain=hi x-kde-passwordManagerHint=secret
//      clipfeed image/png=@shot.png image/tiff=@shot.tiff
//      clipfeed --mode stall-incr UTF8_STRING=#1000000
// MIME=#SIZE offers SIZE bytes of generated text. Prints "ready" once it owns the
// selection. Exits 0 when the time is up or ownership is lost, 2 on bad arguments, 3 when
// the selection could not be taken.
//
// By default the selection is served by Qt, as a Qt application would. Any raw option
// serves it straight on xcb instead, to act as the owners that misbehave:
//   --mode normal|silent|stall-incr|die-mid-incr|endless-incr
//        silent: never answers; stall-incr: one INCR chunk and then nothing;
//        die-mid-incr: exits after one INCR chunk; endless-incr: never stops sending
//   --chunk BYTES        INCR chunk size (data above it goes out in INCR)
//   --extra-targets N    offers N junk targets beside the real ones
//   --claims N           takes the clipboard N times in a row, all with one timestamp
// A raw owner that loses the selection still finishes the INCR transfers under way.
//   --log                prints "request TARGET" for every request it receives

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include "RawOwner.h"

#include <cstdio>
#include <map>

// Lines of varied text, like a long log or document rather than one repeated sentence.
QByteArray generatedText(qint64 size)
{
    static const char *const words[] = {"clipboard", "history", "window", "selection", "owner",
                                        "transfer",  "display", "record", "paste",     "copy",
                                        "terminal",  "text",    "image",  "link",      "file"};
    QByteArray text;
    text.reserve(qsizetype(size));
    quint32 state = 12345;
    while (text.size() < size) {
        state = state * 1103515245 + 12345;
        text += words[(state >> 16) % 15];
        text += (state >> 8) % 11 == 0 ? '\n' : ' ';
    }
    text.truncate(qsizetype(size));
    return text;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();

    double seconds = 10;
    bool raw = false;
    RawOwnerOptions options;
    QList<QPair<QByteArray, QByteArray>> parts;
    auto *mime = new QMimeData;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--seconds") && hasValue) {
            seconds = arguments.at(++i).toDouble();
            continue;
        }
        if (argument == QLatin1String("--mode") && hasValue) {
            raw = true;
            const QString mode = arguments.at(++i);
            using Mode = RawOwnerOptions::Mode;
            const std::map<QString, Mode> modes{{"normal", Mode::normal},
                                                {"silent", Mode::silent},
                                                {"stall-incr", Mode::stallIncr},
                                                {"die-mid-incr", Mode::dieMidIncr},
                                                {"endless-incr", Mode::endlessIncr}};
            const auto it = modes.find(mode);
            if (it == modes.end()) {
                std::fprintf(stderr, "clipfeed: unknown mode %s\n", qPrintable(mode));
                return 2;
            }
            options.mode = it->second;
            continue;
        }
        if (argument == QLatin1String("--chunk") && hasValue) {
            raw = true;
            options.chunkBytes = arguments.at(++i).toLongLong();
            continue;
        }
        if (argument == QLatin1String("--extra-targets") && hasValue) {
            raw = true;
            options.extraTargets = arguments.at(++i).toInt();
            continue;
        }
        if (argument == QLatin1String("--claims") && hasValue) {
            raw = true;
            options.claims = arguments.at(++i).toInt();
            continue;
        }
        if (argument == QLatin1String("--log")) {
            raw = true;
            options.logRequests = true;
            continue;
        }
        // A target's name may carry quoted parameters with '=' in them, as office suites'
        // do (application/x-openoffice-link;windows_formatname="Link"): the value begins
        // at the first '=' outside quotes.
        int eq = -1;
        for (int at = 0, quoted = 0; at < argument.size() && eq < 0; ++at) {
            if (argument.at(at) == QLatin1Char('"'))
                quoted ^= 1;
            else if (argument.at(at) == QLatin1Char('=') && !quoted)
                eq = at;
        }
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
        } else if (bool isSize = false; value.startsWith(QLatin1Char('#')) &&
                                        (value.mid(1).toLongLong(&isSize), isSize)) {
            bytes = generatedText(value.mid(1).toLongLong());
        } else {
            bytes = value.toUtf8();
        }
        mime->setData(format, bytes);
        parts.append({format.toUtf8(), bytes});
    }
    if (mime->formats().isEmpty()) {
        std::fprintf(stderr, "usage: clipfeed [--seconds N] MIME=VALUE|MIME=@FILE ...\n");
        return 2;
    }

    if (raw) {
        options.seconds = seconds;
        delete mime;
        return runRawOwner(parts, options);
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
