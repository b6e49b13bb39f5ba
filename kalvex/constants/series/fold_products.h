// The products of a chunk fold that read and write nothing of each other's,
// run side by side: a fold's products are short beside the recursions of the
// walk, so one product alone leaves most of the threads waiting. Each runs on
// its share of the threads in its own part of the scratch, so the scratch the
// walk was sized for still bounds them; a product's words do not depend on
// the threads it runs on. A series merge runs its two blocks of products the
// same way.
#pragma once

#include <functional>
#include <vector>

#include "kalvex/bignum/words.h"

struct kx_FoldProduct {
    // Bytes of working memory the product needs on that many threads.
    std::function<km_u64(km_u64 threads)> need;
    // Forms the product with working memory of bytes bytes and threads threads.
    std::function<void(void* memory, km_u64 bytes, km_u64 threads)> run;
};

// Runs the products side by side when there are at least as many threads as
// products and each one's need at its share of the threads fits an equal part
// of the scratch (the first products take the larger shares); else one after
// another, in order, each with all threads and the whole scratch. Side by
// side, every product but the last starts on a thread of its own (or runs at
// once when no thread can be made) before the last runs on the calling
// thread: either way no product waits for a later one to start, so a product
// may wait for a signal that an earlier one raises. Returns when all have
// run; an exception of any reaches the caller once all have.
void kx_fold_products(void* scratch, km_u64 bytes, km_u64 threads, const std::vector<kx_FoldProduct>& products);
