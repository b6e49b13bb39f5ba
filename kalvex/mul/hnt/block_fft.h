// The products of ring elements of 32 words or more: exact-length FFTs modulo
// 2^(32 n) + 1. Each build defines these in its own folder (hnt/<level>/):
// the SSE3, SSE4.1 and AVX builds compute them with the FFTv2 drivers, the
// AVX2 and XOP builds with FFTv3's fused products; a ring length that has no
// exact transform stays with Karatsuba.
#pragma once

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/bignum/words.h"

namespace km_FFTv2 {
class table_d;
}

namespace km_HNT {

struct BlockProduct;

// Whether this build computes block products by FFT.
bool block_fft_built();

// The FFT descriptor of ring size n (n >= 32): the exact FFT of 32 n bits,
// km_exception -3 when there is none.
void block_fft_describe(BlockProduct& product, km_u64 n, const km_MULv3::TwiddleTables* owner);

// The twiddle table the block products of every shape chosen for products of
// up to bits need, sized and built (0 bytes and nothing built without FFT
// block products). Built into memory it also records its address in tables.
km_u64 block_fft_table_bytes(km_u64 bits);
void* block_fft_build_table(km_MULv3::TwiddleTables* tables, km_u64 bits, void* memory);

// Deepens an FFT twiddle-table plan for those products: the exact-length FFT
// of each ring size, which can be longer than the ordinary FFT of the same
// size. Defined by the builds with FFT block products only.
void plan_block_twiddles(km_FFTv2::table_d& plan, km_u64 bits);

// Bytes of scratch of one FFT block product of n words: the point buffer and
// two spectra.
km_u64 block_fft_scratch(km_u64 n);

// x[0, n) becomes x^2 (x y) modulo 2^(32 n) + 1; returns the residue's bit
// 32 n. Both operands have top word 0.
km_u32 block_fft_square(km_u32* x, const BlockProduct& product, void* scratch);
km_u32 block_fft_multiply(km_u32* x, const km_u32* y, const BlockProduct& product, void* scratch);

}  // namespace km_HNT
