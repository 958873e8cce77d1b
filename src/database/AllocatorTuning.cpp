#include "database/AllocatorTuning.h"

#include <malloc.h>

namespace tolvi::AllocatorTuning {

void keepLargeBlocksOnHeap()
{
    // Blocks below 32 MiB (the most glibc accepts) come from the heap; a 50 MB text still
    // gets its own mapping. The top of the heap is handed back to the system only once
    // 64 MiB of it are free, so the next fetch of the same list finds its memory there.
    constexpr int mmapThreshold = 32 * 1024 * 1024;
    constexpr int trimThreshold = 64 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mmapThreshold);
    mallopt(M_TRIM_THRESHOLD, trimThreshold);
}

} // namespace tolvi::AllocatorTuning
