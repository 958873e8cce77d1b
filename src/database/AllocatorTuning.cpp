#include "database/AllocatorTuning.h"

#include <QThreadPool>

#include <malloc.h>

#include <atomic>

namespace tolvi::AllocatorTuning {

void keepLargeBlocksOnHeap()
{
    // Blocks below 32 MiB (the most glibc accepts) come from the heap; a 50 MB text still
    // gets its own mapping. The top of the heap is handed back to the system only once
    // 256 MiB of it are free: a list of 100,000 items holds about that much, and handing it
    // back after every fetch made the next fetch fault all of it in again, which doubled
    // its time. The heap is trimmed whatever its size once the history has been quiet for
    // a moment (returnFreeHeap).
    constexpr int mmapThreshold = 32 * 1024 * 1024;
    constexpr int trimThreshold = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mmapThreshold);
    // Lists are read on worker threads and freed on the GUI thread; with an arena per
    // thread, what one arena freed stays there for that arena's threads alone. Two arenas
    // keep the GUI thread's allocations apart from the workers' and the freed memory in
    // few places.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_TRIM_THRESHOLD, trimThreshold);
}

} // namespace tolvi::AllocatorTuning

namespace tolvi::AllocatorTuning {

void returnFreeHeap()
{
    malloc_trim(0);
}

void returnFreeHeapInBackground()
{
    static std::atomic<bool> running = false;
    if (running.exchange(true))
        return; // the one under way gives back what there is
    QThreadPool::globalInstance()->start([] {
        malloc_trim(0);
        running = false;
    });
}

} // namespace tolvi::AllocatorTuning
