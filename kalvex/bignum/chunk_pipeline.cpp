/*
 * Chunk k stays in half k & 1 from its read to its write, so while a worker computes on it the
 * other half is free to write back chunk k - 1 and then take in chunk k + 1. Each round forks a
 * new worker and joins it before the next round, which keeps the work steps in chunk order. With 3
 * chunks the rounds are: read 0; work 0 beside read 1; work 1 beside write 0 and read 2; work 2
 * beside write 1; write 2.
 */
#include "kalvex/bignum/chunk_pipeline.h"

#include "kalvex/runtime/base/status_line.h"
#include "kalvex/runtime/base/threads.h"

namespace {

struct WorkRecord {
    kmb_ChunkSteps* steps;
    km_u64 k;
    unsigned char* half;
};

void work_task(kmb_Thread& thread) {
    auto& record = *static_cast<WorkRecord*>(thread.data);
    record.steps->work(record.k, record.half);
}

// A forked worker is always waited for, also when the calling thread's read
// or write throws: the worker still uses the buffer.
class Worker {
public:
    Worker(kmb_ChunkSteps& steps, km_u64 k, unsigned char* half) : record{&steps, k, half} {
        kmb_THR_fork(thread, work_task, &record);
    }
    ~Worker() { join(); }
    // Copying is deleted because the forked thread holds the address of the record inside this
    // object.
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    void join() {
        if (!joined) {
            joined = true;
            kmb_THR_wait(thread);
        }
    }

private:
    WorkRecord record;
    kmb_Thread thread{};
    bool joined = false;
};

}  // namespace

void kmb_run_chunk_pipeline(kmb_ChunkSteps& steps, km_u64 chunks, unsigned char* first_half,
                            unsigned char* second_half, kmb_StatusLine* status) {
    unsigned char* half[2] = {first_half, second_half};
    if (chunks == 1) {
        StatusLabels label(status);
        label.push_progress(0, 1, 'G', kmb_StatusLine::draw_throttled);
        steps.read(0, half[0]);
        steps.work(0, half[0]);
        steps.write(0, half[0]);
        return;
    }
    {
        StatusLabels label(status);
        label.push_progress(0, chunks, 'G', kmb_StatusLine::draw_throttled);
        steps.read(0, half[0]);
        Worker worker(steps, 0, half[0]);
        steps.read(1, half[1]);
        worker.join();
    }
    for (km_u64 k = 1; k + 1 < chunks; ++k) {
        StatusLabels label(status);
        label.push_progress(k, chunks, 'G', kmb_StatusLine::draw_throttled);
        // Declared after the label, so unwinding joins the worker before the label is destroyed.
        Worker worker(steps, k, half[k & 1]);
        // The write must come before the read, which overwrites the same half.
        steps.write(k - 1, half[(k - 1) & 1]);
        steps.read(k + 1, half[(k - 1) & 1]);
        worker.join();
    }
    {
        StatusLabels label(status);
        label.push_progress(chunks - 1, chunks, 'G', kmb_StatusLine::draw_throttled);
        Worker worker(steps, chunks - 1, half[(chunks - 1) & 1]);
        // chunks & 1 equals (chunks - 2) & 1, the half that holds the chunk before the last.
        steps.write(chunks - 2, half[chunks & 1]);
        worker.join();
    }
    StatusLabels label(status);
    label.push_progress(chunks, chunks, 'G', kmb_StatusLine::draw_throttled);
    steps.write(chunks - 1, half[(chunks - 1) & 1]);
}
