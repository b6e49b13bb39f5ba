// The builds that multiply with FFTv3 have no FFTv2 kernels: their block
// products all run through Karatsuba, and the HNT needs no twiddle table.
#include "kalvex/mul/hnt/block_fft.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_HNT {

bool block_fft_built() { return false; }

void block_fft_describe(BlockProduct&, km_u64, const km_MULv3::TwiddleTables*) { invalid_parameters(); }

km_u64 block_fft_scratch(km_u64) { return 0; }

km_u32 block_fft_square(km_u32*, const BlockProduct&, void*) { invalid_parameters(); }

km_u32 block_fft_multiply(km_u32*, const km_u32*, const BlockProduct&, void*) { invalid_parameters(); }

km_u64 block_fft_table_bytes(km_u64) { return 0; }

void* block_fft_build_table(km_MULv3::TwiddleTables*, km_u64, void* memory) { return memory; }

}  // namespace km_HNT
