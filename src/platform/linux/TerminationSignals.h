#pragma once

#include <QObject>

#include <vector>

class QSocketNotifier;

namespace tolvi {

// Turns SIGINT, SIGTERM and SIGHUP into a queued end of the application's event loop, so the
// program ends through it and every destructor runs.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // The live instance, if any: code that runs its own event loop before the program's
    // (a message box at a failed start) listens to requested() to end it too.
    static TerminationSignals *instance();

signals:
    // One of the signals arrived; the application has been asked to quit.
    void requested();

private:
    QSocketNotifier *m_notifier = nullptr;
    std::vector<int> m_handled; // the signals whose handler is ours
};

} // namespace tolvi
