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

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tolvi
