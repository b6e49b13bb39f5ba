/*
 * Plans the parts before a product starts, then either forks all but the last or loops over them
 * on the calling thread. Each part carries its product, scratch slice and thread share out, and an
 * exception back. The forked threads are waited for before the failures are read.
 */
#include "kalvex/constants/series/fold_products.h"

#include <exception>

#include "kalvex/runtime/base/threads.h"

namespace {

struct FoldPart {
    const kx_FoldProduct* product;
    void* memory;
    km_u64 bytes;
    km_u64 threads;
    std::exception_ptr failure;
};

void run_fold_part(FoldPart& part) {
    try {
        part.product->run(part.memory, part.bytes, part.threads);
    } catch (...) {
        // Kept until the join: an exception leaving the last part directly would skip the waits
        // while forked threads still use the parts.
        part.failure = std::current_exception();
    }
}

void fold_part_task(kmb_Thread& thread) { run_fold_part(*static_cast<FoldPart*>(thread.data)); }

}  // namespace

void kx_fold_products(void* scratch, km_u64 bytes, km_u64 threads, const std::vector<kx_FoldProduct>& products) {
    const km_u64 count = products.size();
    // Parts stay 16-byte aligned, as the product kernels need.
    const km_u64 part_bytes = count == 0 ? 0 : (bytes / count) & ~km_u64{15};
    std::vector<FoldPart> parts(count);
    bool side_by_side = count >= 2 && threads >= count;
    for (km_u64 i = 0; i < count && side_by_side; ++i) {
        // 10 threads and 4 products give shares of 3, 3, 2 and 2.
        const km_u64 share = threads / count + (i < threads % count ? 1 : 0);
        parts[i] = {&products[i], static_cast<unsigned char*>(scratch) + i * part_bytes, part_bytes, share, {}};
        side_by_side = products[i].need(share) <= part_bytes;
    }
    // An empty list also returns here, so count - 1 below cannot wrap.
    if (!side_by_side) {
        for (const kx_FoldProduct& product : products) product.run(scratch, bytes, threads);
        return;
    }
    const km_u64 last = count - 1;
    std::vector<kmb_Thread> forked(last);
    for (km_u64 i = 0; i < last; ++i) kmb_THR_fork(forked[i], fold_part_task, &parts[i]);
    run_fold_part(parts[last]);
    for (km_u64 i = 0; i < last; ++i) kmb_THR_wait(forked[i]);
    for (const FoldPart& part : parts) {
        // The first failure in list order is thrown; later ones are dropped.
        if (part.failure) std::rethrow_exception(part.failure);
    }
}
