#include "kalvex/mul/hnt/block_product.h"

#include <algorithm>

#include "kalvex/bignum/karatsuba.h"
#include "kalvex/mul/hnt/block_fft.h"
#include "kalvex/runtime/base/heap.h"
#include "kalvex/runtime/base/shared_parts.h"

namespace km_HNT {
namespace {

constexpr km_u64 smallest_fft_ring_words = 32;
// The switch points of the SSE3 build, from which the scratch formula of the
// Karatsuba block products is written.
constexpr km_u64 formula_sqr_switch = 15;
constexpr km_u64 formula_mul_switch = 14;
// Element counts times ring words below which the products stay on one thread
// (a sixteenth of 10,000: kalvex/mul/hnt/recursion.cpp says why).
constexpr km_u64 smallest_threaded_words = 625;

// Words of the Karatsuba recursion below a product of n words by the
// halving rule: each level rounds its length up to even and keeps it.
km_u64 recursion_words(km_u64 n, km_u64 switch_point) {
    km_u64 x = n;
    km_u64 total = 0;
    while (x >= switch_point) {
        x = (x + 1) & ~km_u64{1};
        total += x;
        x /= 2;
    }
    return total;
}

km_u64 descriptor_scratch(const BlockProduct& product) {
    return kmb_round16(product.mode == block_mode_fft ? block_fft_scratch(product.ring_words) : product.karatsuba_bytes);
}

bool is_minus_one(const km_u32* x, km_u64 n) { return x[n] != 0; }

// v := -v (0 stays 0).
void negate(km_u32* v, km_u64 n) {
    km_u64 borrow = 0;
    for (km_u64 i = 0; i < n; ++i) {
        const km_u64 d = 0 - km_u64{v[i]} - borrow;
        v[i] = static_cast<km_u32>(d);
        borrow = (d >> 32) & 1;
    }
    v[n] = 0;
    if (borrow != 0) {
        for (km_u64 i = 0; i < n; ++i) {
            if (++v[i] != 0) {
                return;
            }
        }
        v[n] = 1;
    }
}

void set_one(km_u32* x, km_u64 n) {
    std::fill(x, x + n + 1, 0u);
    x[0] = 1;
}

void square_serial(km_u32* x, km_u64 n, km_u64 stride, km_u64 count, void* scratch, const BlockProduct& product) {
    for (km_u64 i = count; i-- > 0;) {
        km_u32* e = x + i * stride;
        if (is_minus_one(e, n)) {
            set_one(e, n);
        } else {
            square_block(e, product, scratch);
        }
    }
}

void multiply_serial(km_u32* x, const km_u32* y, km_u64 n, km_u64 stride, km_u64 count, void* scratch,
                     const BlockProduct& product) {
    for (km_u64 i = count; i-- > 0;) {
        km_u32* a = x + i * stride;
        const km_u32* b = y + i * stride;
        const bool a_minus = is_minus_one(a, n);
        const bool b_minus = is_minus_one(b, n);
        if (a_minus && b_minus) {
            set_one(a, n);
        } else if (a_minus) {
            std::copy(b, b + n + 1, a);
            negate(a, n);
        } else if (b_minus) {
            negate(a, n);
        } else {
            multiply_block(a, b, product, scratch);
        }
    }
}

// The blocks of a product run on up to 2^thread_depth workers: as many as
// halving the run would give while a half keeps more than
// smallest_threaded_words words.
void run_blocks(km_u32* x, const km_u32* y, km_u64 n, km_u64 stride, km_u64 count, void* scratch,
                const BlockProduct& product, int thread_depth) {
    unsigned workers = 1;
    for (km_u64 part = count; thread_depth > 0 && part > 1 && part * n > smallest_threaded_words; --thread_depth) {
        workers *= 2;
        part -= part / 2;
    }
    const km_u64 each = descriptor_scratch(product);
    kmb_THR_share(count, workers, [&](unsigned worker, km_u64 first, km_u64 end) {
        void* own = static_cast<unsigned char*>(scratch) + each * worker;
        if (y == nullptr) {
            square_serial(x + first * stride, n, stride, end - first, own, product);
        } else {
            multiply_serial(x + first * stride, y + first * stride, n, stride, end - first, own, product);
        }
    });
}

}  // namespace

km_u64 karatsuba_block_scratch(km_u64 n) {
    // The formula's words, or what the kernels of this build really use, when
    // their switch points make that more.
    const km_u64 formula = std::max(recursion_words(n, formula_sqr_switch), recursion_words(n, formula_mul_switch));
    const km_u64 kernels = std::max<km_u64>(kmi_MULB_c32_sqr_scratch(n), kmi_MULB_c32_mul_scratch(n, n));
    return 4 * (2 * n + std::max(formula, kernels));
}

km_u64 block_product_scratch(km_u64 n) {
    if (n >= smallest_fft_ring_words && block_fft_built()) {
        // Products without a twiddle table fall back to Karatsuba.
        return std::max(block_fft_scratch(n), karatsuba_block_scratch(n));
    }
    return karatsuba_block_scratch(n);
}

void make_karatsuba_product(BlockProduct& product, km_u64 n) {
    product = BlockProduct{};
    product.mode = block_mode_karatsuba;
    product.ring_words = n;
    product.karatsuba_bytes = karatsuba_block_scratch(n);
}

int make_inner_fft(BlockProduct& product, km_u64 n, const km_MULv3::TwiddleTables* owner) {
    // Without a twiddle table (parameters made with no tables) the products
    // stay exact through Karatsuba instead of stopping in the FFT drivers.
    if (n < smallest_fft_ring_words || !block_fft_built() || owner == nullptr || owner->fft_table == nullptr) {
        make_karatsuba_product(product, n);
        return 0;
    }
    block_fft_describe(product, n, owner);
    return 0;
}

void reduce_product(km_u32* d, const km_u32* p, km_u64 n) {
    km_u64 borrow = 0;
    for (km_u64 i = 0; i < n; ++i) {
        const km_u64 diff = km_u64{p[i]} - p[n + i] - borrow;
        d[i] = static_cast<km_u32>(diff);
        borrow = (diff >> 32) & 1;
    }
    d[n] = 0;
    if (borrow != 0) {
        // low - high went below zero: add 2^N + 1, that is 1 past the wrap.
        for (km_u64 i = 0; i < n; ++i) {
            if (++d[i] != 0) {
                return;
            }
        }
        d[n] = 1;
    }
}

void square_block(km_u32* x, const BlockProduct& product, void* scratch) {
    const km_u64 n = product.ring_words;
    if (product.mode == block_mode_fft) {
        x[n] = block_fft_square(x, product, scratch);
        return;
    }
    auto* words = static_cast<km_u32*>(scratch);
    kmi_MULB_c32_sqr_karatsuba(words, x, n, words + 2 * n);
    reduce_product(x, words, n);
}

void multiply_block(km_u32* x, const km_u32* y, const BlockProduct& product, void* scratch) {
    const km_u64 n = product.ring_words;
    if (product.mode == block_mode_fft) {
        x[n] = block_fft_multiply(x, y, product, scratch);
        return;
    }
    auto* words = static_cast<km_u32*>(scratch);
    kmi_MULB_c32_mul_karatsuba(words, x, y, n, words + 2 * n);
    reduce_product(x, words, n);
}

void square_blocks(km_u32* x, km_u64 n, km_u64 stride, km_u64 count, void* scratch, const BlockProduct& product,
                   int thread_depth) {
    run_blocks(x, nullptr, n, stride, count, scratch, product, thread_depth);
}

void multiply_blocks(km_u32* x, const km_u32* y, km_u64 n, km_u64 stride, km_u64 count, void* scratch,
                     const BlockProduct& product, int thread_depth) {
    run_blocks(x, y, n, stride, count, scratch, product, thread_depth);
}

}  // namespace km_HNT
