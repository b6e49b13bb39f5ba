#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "kalvex/runtime/base/threads.h"

namespace kmb_shared_parts_detail {

template <class Body>
struct Shared {
    Body* body;
    std::uint64_t count;
    std::uint64_t grain;
    std::atomic<std::uint64_t> next;
};

template <class Body>
struct Worker {
    Shared<Body>* shared;
    unsigned index;
};

template <class Body>
void take(Shared<Body>& shared, unsigned index) {
    for (;;) {
        const std::uint64_t first = shared.next.fetch_add(shared.grain, std::memory_order_relaxed);
        if (first >= shared.count) return;
        (*shared.body)(index, first, std::min(shared.count, first + shared.grain));
    }
}

template <class Body>
void worker_task(kmb_Thread& thread) {
    const auto& worker = *static_cast<const Worker<Body>*>(thread.data);
    take(*worker.shared, worker.index);
}

}  // namespace kmb_shared_parts_detail

// The pieces that kmb_THR_share takes at a time for count pieces on the given
// workers: all of them on one worker, else about four takes a worker. A power
// of two when count and workers are, so the takes start at multiples of it.
inline std::uint64_t kmb_THR_share_grain(std::uint64_t count, unsigned workers) {
    const std::uint64_t used = std::min<std::uint64_t>(workers, count);
    return used <= 1 ? count : std::max<std::uint64_t>(1, count / (4 * used));
}

// A run of independent, equally sized pieces of work (transforms of a batch,
// block products, tables, residues) spread over a number of workers, the calling thread one of
// them. The workers take the pieces a few at a time from a shared count
// rather than a fixed share each: a worker that the machine slows, or that
// shares its core with another branch of the computation, then takes fewer,
// and the others do not wait for it at the join. Worker w works in the w-th
// scratch area, as the w-th part of a fixed split would, so the scratch needed
// is the same; every piece is computed the same way whoever takes it.
//
// body(worker, first, end) runs the pieces [first, end) with worker's scratch.
template <class Body>
void kmb_THR_share(std::uint64_t count, unsigned workers, Body&& body) {
    using Plain = std::remove_reference_t<Body>;
    using namespace kmb_shared_parts_detail;
    const std::uint64_t grain = kmb_THR_share_grain(count, workers);
    workers = static_cast<unsigned>(std::min<std::uint64_t>(workers, count));
    if (workers <= 1) {
        if (count != 0) body(0u, std::uint64_t{0}, count);
        return;
    }
    // Four takes a worker on average: enough to even out the workers' ends,
    // few enough that taking costs nothing beside a piece.
    Shared<Plain> shared{&body, count, grain, {0}};
    std::vector<Worker<Plain>> records(workers);
    std::vector<kmb_Thread> threads(workers);
    for (unsigned w = 1; w < workers; ++w) {
        records[w] = {&shared, w};
        kmb_THR_fork(threads[w], worker_task<Plain>, &records[w]);
    }
    take(shared, 0);
    // Every piece is taken: a worker that has not started yet would find none,
    // so it is taken back rather than waited for. A parked worker takes tens
    // of microseconds to wake, often more than a pass's pieces last.
    for (unsigned w = 1; w < workers; ++w) kmb_THR_withdraw(threads[w]);
    for (unsigned w = 1; w < workers; ++w) kmb_THR_wait(threads[w]);
}

// to[0, bytes) = from[0, bytes) for buffers that do not overlap, in pieces of
// 256 KiB taken by up to `workers` threads: one core copies a few GB/s, far
// below what the memory gives several.
inline void kmb_THR_copy(void* to, const void* from, std::uint64_t bytes, unsigned workers) {
    constexpr std::uint64_t piece_bytes = std::uint64_t{1} << 18;
    auto* into = static_cast<unsigned char*>(to);
    const auto* source = static_cast<const unsigned char*>(from);
    kmb_THR_share((bytes + piece_bytes - 1) / piece_bytes, std::max(workers, 1u),
                  [&](unsigned, std::uint64_t first, std::uint64_t end) {
                      const std::uint64_t start = first * piece_bytes;
                      std::memcpy(into + start, source + start, std::min(bytes, end * piece_bytes) - start);
                  });
}
