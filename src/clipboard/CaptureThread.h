#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tolvi {

// The thread ("tolvi-capture") on which copies are turned into items: images encoded and
// given their thumbnails, videos and sounds copied, contents hashed. The GUI thread hands it
// work and goes on; each piece of work is done in the order it was given, and what it hands
// back runs on the GUI thread in that same order, so copies are recorded as they were made.
// Made and destroyed on the GUI thread.
class CaptureThread
{
public:
    CaptureThread();
    // Finishes the work under way; work not started and results not yet handed back are
    // dropped.
    ~CaptureThread();
    CaptureThread(const CaptureThread &) = delete;
    CaptureThread &operator=(const CaptureThread &) = delete;

    // Runs `work` on the thread; `done` then runs on the GUI thread with its result.
    template <typename Result>
    void run(std::function<Result()> work, std::function<void(Result)> done)
    {
        auto result = std::make_shared<std::optional<Result>>();
        post([result, work = std::move(work)] { result->emplace(work()); },
             [result, done = std::move(done)] { done(std::move(**result)); });
    }

    // Pieces of work given and not yet handed back.
    int pending() const;

    // For an end of the program: waits until the work given so far is done, `timeout` at
    // most, and hands back what it brought at once, in order. False when work was still
    // under way at the timeout.
    bool finish(std::chrono::milliseconds timeout);

private:
    void post(std::function<void()> work, std::function<void()> done);
    void loop();

    struct Job
    {
        std::function<void()> work;
        std::function<void()> done;
    };
    // Lives on the GUI thread: what the work hands back is delivered to it.
    std::unique_ptr<QObject> m_receiver;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_working = false;
    int m_pending = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tolvi
