#include "platform/linux/AllocatorTuning.h"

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
    // One arena for every thread. Lists are read and searches run on worker threads, whose
    // blocks of several megabytes (texts, the full-text index's match lists) would land in
    // an arena of their own; the free space at the top of such an arena is given back only
    // by a free() that leaves more than the trim threshold there, never by malloc_trim(),
    // so each search or preview left up to tens of megabytes resident for good. In the
    // main arena, returnFreeHeap() reaches all of it. The workers and the GUI thread then
    // share the arena's lock, which costs a commit on the GUI thread a few milliseconds at
    // worst while a list of 100,000 items is being read.
    mallopt(M_ARENA_MAX, 1);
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
