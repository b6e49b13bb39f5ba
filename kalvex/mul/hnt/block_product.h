// Pointwise products of two transforms: each pair of ring elements multiplied
// modulo 2^N + 1, by Karatsuba below 32 words and by an exact-length FFT from
// 32 words on (where the build has one, block_fft.h).
#pragma once

#include <cstdint>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/bignum/words.h"

namespace km_HNT {

inline constexpr km_u32 block_mode_karatsuba = 0;
inline constexpr km_u32 block_mode_fft = 1;

// How the products of one ring size are computed.
struct BlockProduct {
    km_u32 mode = block_mode_karatsuba;
    km_u64 karatsuba_bytes = 0;  // scratch of one Karatsuba product
    km_u64 ring_words = 0;       // n
    std::int32_t size_code = 0;  // of the exact FFT of 32 n bits
    std::int32_t odd_factor = 0;
    std::int32_t power = 0;
    std::int64_t point_bits = 0;
    const km_MULv3::TwiddleTables* fft_owner = nullptr;  // the twiddle table of the FFT products
};

// Scratch bytes of one block product of n words in this build.
km_u64 block_product_scratch(km_u64 n);
// Scratch bytes of one Karatsuba block product of n words (any n).
km_u64 karatsuba_block_scratch(km_u64 n);

// The descriptor of ring size n: the FFT from 32 words on when the build has
// block FFTs, else Karatsuba. Returns 0 (the callers stop on anything else).
int make_inner_fft(BlockProduct& product, km_u64 n, const km_MULv3::TwiddleTables* owner);
// The Karatsuba descriptor of ring size n, whatever its size.
void make_karatsuba_product(BlockProduct& product, km_u64 n);

// d := p mod 2^N + 1 for a 2n-word product p, canonical.
void reduce_product(km_u32* d, const km_u32* p, km_u64 n);

// x := x^2, x := x y modulo 2^N + 1; operands with top word 0.
void square_block(km_u32* x, const BlockProduct& product, void* scratch);
void multiply_block(km_u32* x, const km_u32* y, const BlockProduct& product, void* scratch);

// All count elements at the stride (any canonical values). With a thread
// depth above 0 the elements split over threads, each with its own
// block-product scratch of block_product_scratch(n) rounded up to 16 bytes.
void square_blocks(km_u32* x, km_u64 n, km_u64 stride, km_u64 count, void* scratch, const BlockProduct& product,
                   int thread_depth);
void multiply_blocks(km_u32* x, const km_u32* y, km_u64 n, km_u64 stride, km_u64 count, void* scratch,
                     const BlockProduct& product, int thread_depth);

}  // namespace km_HNT
