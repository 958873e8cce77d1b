#pragma once

namespace tolvi::AllocatorTuning {

// Lets the C allocator reuse freed heap memory for the large blocks that a history fetch
// makes (row texts of several megabytes and their UTF-16 copies) instead of mapping fresh
// pages for each one and faulting them in again at every fetch. Call once, early in
// main(), before the history is first read.
void keepLargeBlocksOnHeap();

// Hands the heap's free memory back to the system. Worth its cost once a burst of work is
// over (a large copy, a fetch of the whole history), not after every allocation.
void returnFreeHeap();
// The same on a worker thread (one at a time): after a history of 100,000 items it takes
// 10-20 ms, which the GUI thread need not wait for unless it allocates meanwhile (the trim
// holds the arena's lock).
void returnFreeHeapInBackground();

} // namespace tolvi::AllocatorTuning
