#include "clipboard/CaptureThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pthread.h>

namespace tolvi {

CaptureThread::CaptureThread() : m_receiver(std::make_unique<QObject>())
{
    m_thread = std::thread([this] { loop(); });
    // Named here, through its handle: the name is there as soon as the thread is.
    pthread_setname_np(m_thread.native_handle(), "tolvi-capture");
}

CaptureThread::~CaptureThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
    // Results already on their way are dropped with the object they were sent to.
    m_receiver.reset();
}

int CaptureThread::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_pending;
}

void CaptureThread::post(std::function<void()> work, std::function<void()> done)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(work), std::move(done)});
        ++m_pending;
    }
    m_wake.notify_one();
}

void CaptureThread::loop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_working = true;
        }
        job.work();
        // Queued calls to one receiver run in the order they were sent.
        QMetaObject::invokeMethod(
            m_receiver.get(),
            [this, done = std::move(job.done)] {
                {
                    std::lock_guard lock(m_mutex);
                    --m_pending;
                }
                done();
            },
            Qt::QueuedConnection);
        {
            std::lock_guard lock(m_mutex);
            m_working = false;
        }
        m_idle.notify_all();
    }
}

bool CaptureThread::finish(std::chrono::milliseconds timeout)
{
    bool finished = false;
    {
        std::unique_lock lock(m_mutex);
        finished = m_idle.wait_for(lock, timeout, [this] { return m_jobs.empty() && !m_working; });
    }
    // What the work brought waits as queued calls to the receiver, in order: run them now,
    // without turning the event loop.
    QCoreApplication::sendPostedEvents(m_receiver.get(), QEvent::MetaCall);
    return finished;
}

} // namespace tolvi
