// The running program, end to end, on a private Xvfb with a window manager: the time from a
// copy in another program (xclip) to the row committed in the history, for a short text, a
// text of 1 MB and a 3840x2160 screenshot (stored with its thumbnail); then, with a
// clipboard owner that never answers, the time of a quick paste of another item into a
// window (key press to the text in the field) and of the next ordinary copy to its row.
// Contents vary like a real history (sentences, links, code, addresses), never repeated.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Owns a private Xvfb, an openbox window manager and the program under test, all started with a
// private home and XDG folders, and keeps a read-only connection to the program's database so a
// copy can be timed to the moment its row appears.
struct Desktop
{
    Desktop()
    {
        // Starts from this process's environment so the children inherit everything not overridden
        // below.
        environment = QProcessEnvironment::systemEnvironment();
        xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        // With -displayfd 1, Xvfb picks a free display number and writes it to its standard
        // output; separate channels keep its messages on standard error out of the readLine below.
        xvfb.start(QStringLiteral("Xvfb"),
                   {"-displayfd", "1", "-screen", "0", "3840x2160x24", "-nolisten", "tcp"});
        xvfb.waitForReadyRead(20000);
        const QString display = ":" + QString::fromLatin1(xvfb.readLine().trimmed());
        // DISPLAY is set here as well as in the children's environment, because the xdotool runs
        // through QProcess::execute use this process's own environment.
        qputenv("DISPLAY", display.toLatin1());
        environment.insert("DISPLAY", display);
        // Every XDG folder and HOME points into the temporary folder, so the program starts with
        // an empty database and settings on each run.
        for (const char *name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(name, home.path() + "/" + name);
        for (const char *name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            QDir().mkpath(home.path() + "/" + name);
        // The runtime folder must be private to its owner (mode 0700) under the XDG base directory
        // rules.
        QFile::setPermissions(home.path() + "/XDG_RUNTIME_DIR",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Keeps the children off the session bus of whoever runs the benchmark.
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        environment.remove("QT_QPA_PLATFORM"); // this process draws offscreen; the program not
        windowManager.setProcessEnvironment(environment);
        windowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
        // A fixed half second for the window manager to take the screen before the program maps
        // its windows.
        QThread::msleep(500);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TOLVI_PROGRAM), {});
        // Follows from the XDG_DATA_HOME set above; the file appearing is the sign that the
        // program has started.
        const QString database = home.path() + "/XDG_DATA_HOME/Tolvi/tolvi.sqlite";
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(database) && waited.elapsed() < 20000)
            QThread::msleep(20);
        QThread::msleep(1500); // start-up work (the first sweep) is over
        // Read-only, so counting rows never blocks the program's own writes.
        sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Desktop()
    {
        // The program's standard output and error are merged, so this prints both.
        if (qEnvironmentVariableIsSet("TOLVI_BENCH_VERBOSE"))
            std::fprintf(stderr, "%s\n", program.readAll().constData());
        sqlite3_close(db);
        // The program goes first and the display last, the reverse of their start.
        for (QProcess *process : {&program, &windowManager, &xvfb}) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
    qint64 rows() const
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM clipboard_item", -1, &statement, nullptr);
        // Stays -1 when the step gives no row, for example when the table cannot be read.
        qint64 count = -1;
        if (sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return count;
    }
    // Copies with xclip; the time until the row count moved (or -1 after 10 s).
    double copy(const QByteArray &bytes, const QString &target)
    {
        // Only a new row raises this count, so every copy must be content the history has not
        // seen; the variants below see to that.
        const qint64 before = rows();
        QProcess xclip;
        xclip.setProcessEnvironment(environment);
        // The clock starts before xclip does, so xclip's start-up and the transfer of the bytes
        // count in the time.
        const auto start = std::chrono::steady_clock::now();
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", target, "-i"});
        xclip.write(bytes);
        // Content of a megabyte or a PNG does not fit one pipe write; this keeps writing until all
        // is sent or a 10 s wait fails.
        while (xclip.bytesToWrite() > 0 && xclip.waitForBytesWritten(10000)) {
        }
        // xclip reads until its input ends, and only then offers the selection.
        xclip.closeWriteChannel();
        for (;;) {
            if (rows() > before)
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                    .count();
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
                return -1;
            // Polls every half millisecond, so the reported time is late by at most about that
            // much plus one query.
            QThread::usleep(500);
        }
    }

    QTemporaryDir home;
    QProcessEnvironment environment;
    QProcess xvfb;
    QProcess windowManager;
    QProcess program;
    sqlite3 *db = nullptr;
};

// Made on first use and reset in main while the application object still exists.
std::unique_ptr<Desktop> desktop;

Desktop &theDesktop()
{
    if (!desktop)
        desktop = std::make_unique<Desktop>();
    return *desktop;
}

QByteArray shortText(int variant)
{
    // Cycled by variant % 6; variant 1001 gives the last shape, with %2 = 1001·7 % 97 = 23, so
    // "version 1001.23".
    static const char *const shapes[] = {
        "Meeting moved to %1:30, room B%2 — bring the quarterly numbers",
        "https://example.org/articles/%1/how-selection-ownership-works?ref=%2",
        "for (int i = %1; i < count; ++i) total += values[i] * %2;",
        "ana.%1@example.com",
        "Order #%1-%2 has shipped",
        "The quick reply: yes, version %1.%2 fixes the crash on resume.",
    };
    return QString::fromUtf8(shapes[variant % 6]).arg(variant).arg(variant * 7 % 97).toUtf8();
}

QByteArray megabyteText(int variant)
{
    QByteArray text;
    // Seeded with the variant, so each text is reproducible and differs from the others.
    QRandomGenerator random(variant);
    static const char *const words[] = {"selection", "history", "owner", "window", "display",
                                        "transfer",  "record",  "paste", "copy",   "row"};
    // Stops at the first word past 1 MiB, so the text can exceed 1 MiB by one word and its
    // separator.
    while (text.size() < (1 << 20)) {
        text += words[random.bounded(10)];
        text += random.bounded(12) == 0 ? '\n' : ' ';
    }
    return text;
}

QByteArray screenshot(int variant)
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient background(0, 0, 3840, 2160);
    background.setColorAt(0, QColor(40, 60, 110));
    background.setColorAt(1, QColor(150, 80, 120));
    painter.fillRect(image.rect(), background);
    QRandomGenerator random(variant);
    for (int w = 0; w < 12; ++w) {
        const QRect window(random.bounded(3000), random.bounded(1500), 400 + random.bounded(1200),
                           300 + random.bounded(900));
        painter.fillRect(window, QColor(245, 245, 245));
        painter.setPen(Qt::black);
        // One line every 18 px, with three rows' margin; a 300 px window holds 300/18 − 3 = 13
        // lines.
        for (int line = 0; line < window.height() / 18 - 3; ++line)
            painter.drawText(window.left() + 12, window.top() + 40 + line * 18,
                             QStringLiteral("Line %1 of a window, variant %2 — %3")
                                 .arg(line)
                                 .arg(variant)
                                 .arg(random.generate()));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void copyToRow(benchmark::State &state, const QString &target, QByteArray (*content)(int))
{
    Desktop &d = theDesktop();
    // Static and shared by all three copy benchmarks, so no variant repeats within a run.
    static int variant = 1000;
    std::vector<double> times;
    for (auto _ : state) {
        const QByteArray bytes = content(++variant);
        const double seconds = d.copy(bytes, target);
        if (seconds < 0) {
            state.SkipWithError("the copy was never recorded");
            return;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        // A pause between copies so one capture's work does not overlap the next copy.
        QThread::msleep(150);
    }
    std::sort(times.begin(), times.end());
    // The upper of the two middle values when the count is even.
    state.counters["median_ms"] = times[times.size() / 2] * 1000;
    state.counters["max_ms"] = times.back() * 1000;
}

void BM_CopyToRowShortText(benchmark::State &state)
{
    copyToRow(state, "UTF8_STRING", shortText);
}
BENCHMARK(BM_CopyToRowShortText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_CopyToRowText1MB(benchmark::State &state)
{
    copyToRow(state, "UTF8_STRING", megabyteText);
}
BENCHMARK(BM_CopyToRowText1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_CopyToRowScreenshot4K(benchmark::State &state)
{
    copyToRow(state, "image/png", screenshot);
}
BENCHMARK(BM_CopyToRowScreenshot4K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// A program takes the clipboard and never answers. A quick paste of the newest item goes
// into a window meanwhile: from the key press to the text in its field. Then the next
// ordinary copy: from the copy to its row.
void BM_QuickPasteWhileAnOwnerNeverAnswers(benchmark::State &state)
{
    Desktop &d = theDesktop();
    QProcess hung;
    hung.setProcessEnvironment(d.environment);
    // A clipfeed owner started with the "silent" mode and "UTF8_STRING=never", meant to hold the
    // clipboard without answering.
    hung.start(QStringLiteral(CLIPFEED_PROGRAM),
               {"--seconds", "600", "--mode", "silent", "UTF8_STRING=never"});
    hung.waitForReadyRead(10000);
    QThread::msleep(1500);
    double nextCopy = 0;
    for (auto _ : state) {
        // Recorded as the newest item, it is what the quick paste below should put into the field.
        d.copy(shortText(int(state.iterations()) + 9000), "UTF8_STRING"); // the item to paste
        // The hung owner takes the clipboard back.
        hung.kill();
        hung.waitForFinished(3000);
        hung.start(QStringLiteral(CLIPFEED_PROGRAM),
                   {"--seconds", "600", "--mode", "silent", "UTF8_STRING=never"});
        hung.waitForReadyRead(10000);
        QProcess target;
        target.setProcessEnvironment(d.environment);
        target.start(QStringLiteral(PASTETARGET_PROGRAM),
                     {"--title", "bench target", "--print-changes"});
        target.waitForReadyRead(10000);
        // After a moment, the target's start-up output is thrown away, so only what the paste
        // prints is searched for "text: ".
        QThread::msleep(500);
        target.readAllStandardOutput();
        // Super is held down before the clock starts; the timed press is only the 1 key, sent
        // asynchronously so the wait for output begins at once.
        QProcess::execute("xdotool", {"keydown", "super"});
        const auto start = std::chrono::steady_clock::now();
        QProcess key;
        key.setProcessEnvironment(d.environment);
        key.start("xdotool", {"key", "1"});
        QByteArray output;
        while (!output.contains("text: ") &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            target.waitForReadyRead(1);
            output += target.readAllStandardOutput();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        key.waitForFinished(3000);
        // Releases Super, or it would stay held for every later key.
        QProcess::execute("xdotool", {"keyup", "super"});
        target.kill();
        target.waitForFinished(3000);
        if (!output.contains("text: ")) {
            state.SkipWithError("nothing was pasted");
            // A break rather than a return, so the hung owner is still killed below.
            break;
        }
        state.SetIterationTime(seconds);
        // d.copy gives -1 when the row never appears, so std::max keeps the largest real time.
        nextCopy =
            std::max(nextCopy, d.copy(shortText(int(state.iterations()) + 5000), "UTF8_STRING"));
    }
    state.counters["next_copy_ms_max"] = nextCopy * 1000;
    hung.kill();
    hung.waitForFinished(3000);
}
BENCHMARK(BM_QuickPasteWhileAnOwnerNeverAnswers)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // A fixed DPI keeps the screenshots' text the same size whatever the environment.
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    // Only this process draws offscreen; the program gets an environment without QT_QPA_PLATFORM.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv); // for QImage and QPainter only
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stops the children and closes the database before the application object goes away.
    desktop.reset();
    return 0;
}
