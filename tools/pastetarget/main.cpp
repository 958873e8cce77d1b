// pastetarget: a small window with one text field, the target of paste tests.
//
//   pastetarget [--title TITLE] [--gtk-application-id ID] [--kde-desktop-file ID]
//               [--copy TEXT] [--then-activate WINDOW] [--print-changes]
//
// The two ids are set as the window properties that GTK and KDE applications carry (Qt sets
// neither), so tests can see how the frontmost application is named.
// Prints "window <id>" once shown and focused, "text: <text>" on SIGUSR1, and the same
// line when the window closes or on SIGTERM, after which it exits. On SIGUSR2 it copies
// TEXT to the clipboard, prints "copied", and 30 ms later (a quick user) asks the window
// manager to bring WINDOW to the front. With --print-changes every change of the text is
// printed at once.

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void setUtf8Property(WId window, const char *name, const QString &value)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *c = x11->connection();
    auto atom = [c](const char *atomName) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(atomName)), atomName), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    };
    const QByteArray bytes = value.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), atom(name),
                        atom("UTF8_STRING"), 8, uint32_t(bytes.size()), bytes.constData());
    xcb_flush(c);
}

// What a pager does to switch windows: a _NET_ACTIVE_WINDOW request to the window manager.
void requestActivation(quint32 window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *c = x11->connection();
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
    if (!reply)
        return;
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = reply->atom;
    message.data.data32[0] = 2;
    free(reply);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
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
    QString gtkApplicationId;
    QString kdeDesktopFile;
    QString copyText;
    quint32 activateAfterCopy = 0;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--title"))
            title = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--gtk-application-id"))
            gtkApplicationId = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--kde-desktop-file"))
            kdeDesktopFile = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--copy"))
            copyText = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--then-activate"))
            activateAfterCopy = arguments.at(++i).toUInt();
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 1;
    std::signal(SIGUSR1, onSignal);
    std::signal(SIGUSR2, onSignal);
    std::signal(SIGTERM, onSignal);

    TargetWindow window;
    window.setWindowTitle(title);
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1)
            return;
        if (byte == SIGTERM) {
            window.close(); // prints the text, then the last window closed ends the program
        } else if (byte == SIGUSR2) {
            QApplication::clipboard()->setText(copyText);
            std::printf("copied\n");
            std::fflush(stdout);
            if (activateAfterCopy)
                QTimer::singleShot(30,
                                   [activateAfterCopy] { requestActivation(activateAfterCopy); });
        } else {
            window.printText();
        }
    });

    if (!gtkApplicationId.isEmpty())
        setUtf8Property(window.winId(), "_GTK_APPLICATION_ID", gtkApplicationId);
    if (!kdeDesktopFile.isEmpty())
        setUtf8Property(window.winId(), "_KDE_NET_WM_DESKTOP_FILE", kdeDesktopFile);
    if (arguments.contains(QLatin1String("--print-changes")))
        QObject::connect(window.field(), &QLineEdit::textChanged,
                         [&window] { window.printText(); });
    window.show();
    window.activateWindow();
    window.field()->setFocus();
    std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return app.exec();
}
