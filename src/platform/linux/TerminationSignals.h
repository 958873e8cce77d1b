#pragma once

#include <QObject>

class QSocketNotifier;

namespace tolvi {

// Turns SIGINT and SIGTERM into a queued call of QCoreApplication::quit(), so the
// program ends through its event loop and every destructor runs.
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
    // SIGINT or SIGTERM arrived; the application has been asked to quit.
    void requested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tolvi
