// pastetarget: a small window with one text field, the target of paste tests.
//
//   pastetarget [--desktop-file ID] [--title TITLE]
//
// Prints "window <id>" once shown and focused, "text: <text>" on SIGUSR1, and the same
// line when the window closes or on SIGTERM, after which it exits.

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

class TargetWindow : public QWidget
{
public:
    TargetWindow()
    {
        auto *layout = new QVBoxLayout(this);
        m_field = new QLineEdit(this);
        layout->addWidget(m_field);
        resize(320, 80);
    }
    void printText() const
    {
        std::printf("text: %s\n", qPrintable(m_field->text()));
        std::fflush(stdout);
    }
    QLineEdit *field() const { return m_field; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        printText();
        event->accept();
    }

private:
    QLineEdit *m_field;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString title = QStringLiteral("pastetarget");
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--desktop-file"))
            QGuiApplication::setDesktopFileName(arguments.at(++i));
        else if (arguments.at(i) == QLatin1String("--title"))
            title = arguments.at(++i);
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 1;
    std::signal(SIGUSR1, onSignal);
    std::signal(SIGTERM, onSignal);

    TargetWindow window;
    window.setWindowTitle(title);
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&window] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1)
            return;
        window.printText();
        if (byte == SIGTERM)
            QCoreApplication::quit();
    });

    window.show();
    window.activateWindow();
    window.field()->setFocus();
    std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return app.exec();
}
