#include "platform/linux/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvi {

namespace {

// SIGHUP comes when the terminal the program was started from closes or the session ends:
// an ordinary end, like the others.
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};
int signalSockets[2] = {-1, -1};
TerminationSignals *liveInstance = nullptr;

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop through the socket.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalSockets[1], &byte, 1);
        // exit() only ends the program's own event loop once it runs; an event loop of a
        // window shown before it ends through requested(). Not quit(): that gives up when a
        // visible window refuses to close, as the settings window does.
        emit requested();
        QCoreApplication::exit(0);
    });
    liveInstance = this;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals) {
        struct sigaction before = {};
        sigaction(signal, nullptr, &before);
        // Started with nohup: the user asked for the program to outlive its terminal.
        if (signal == SIGHUP && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
        m_handled.push_back(signal);
    }
}

TerminationSignals *TerminationSignals::instance()
{
    return liveInstance;
}

TerminationSignals::~TerminationSignals()
{
    if (liveInstance == this)
        liveInstance = nullptr;
    for (const int signal : m_handled)
        std::signal(signal, SIG_DFL);
}

} // namespace tolvi
