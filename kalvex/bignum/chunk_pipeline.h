// The double-buffered chunk loop of the swap-mode operations: while a worker
// thread computes on one half of a RAM buffer, the calling thread writes the
// previous chunk back from the other half and reads the next one into it.
#pragma once

#include "kalvex/bignum/words.h"

class kmb_StatusLine;

// The three steps of one chunk. work runs on the worker thread, strictly in
// chunk order, and must touch only its half and what belongs to the worker;
// read and write run on the calling thread and may throw.
class kmb_ChunkSteps {
public:
    virtual void read(km_u64 k, unsigned char* half) = 0;
    virtual void work(km_u64 k, unsigned char* half) = 0;
    virtual void write(km_u64 k, unsigned char* half) = 0;

protected:
    ~kmb_ChunkSteps() = default;
};

// Runs chunks 0 to chunks - 1 (at least 1) through the two halves, each step
// under a progress label (colour G) on status (null: none). A worker still
// running is waited for before an exception leaves.
void kmb_run_chunk_pipeline(kmb_ChunkSteps& steps, km_u64 chunks, unsigned char* first_half,
                            unsigned char* second_half, kmb_StatusLine* status);
