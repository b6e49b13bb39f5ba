/*
 * Unpacks a timing record into a BlocksTask, runs the combined forward-and-multiply body on it
 * synchronously and copies the measured seconds back.
 */
#include "kalvex/mul/vst/v1/timed_multiply.h"

#include <algorithm>

namespace km_VST {

void timed_multiply_task(kmb_Thread& thread) {
    TimedMultiplyTask& task = *static_cast<TimedMultiplyTask*>(thread.data);
    const ftp_t& tp = *task.parameters;
    const int depth = tp.memory_levels;
    // A byte pointer, because both area offsets count bytes.
    auto* inner = reinterpret_cast<unsigned char*>(task.areas) + tp.work_area();
    // The shift turns blocks into sub-transforms: 24 blocks at depth 3 give 3, and a remainder
    // would be dropped.
    BlocksTask blocks{task.context,
                      tp.packed_block_bytes / 16,
                      depth,
                      task.first,
                      task.second,
                      task.areas,
                      tp.inner_depth,
                      task.blocks >> depth,
                      reinterpret_cast<f64x2*>(inner + tp.point_buffer_bytes),
                      std::clamp<std::uint64_t>(task.threads, 1, tp.threads),
                      0};
    // The body runs here, on this task's thread; it splits further itself.
    kmb_Thread body{};
    body.data = &blocks;
    forward_multiply_blocks_timed_task(body);
    task.seconds = blocks.elapsed_seconds;
    // Orders earlier stores, streaming ones included, before the write to done.
    _mm_sfence();
    thread.done = 1;
}

}  // namespace km_VST
