// Block products by the FFTv2 kernels of this build: the fused one-call
// products of the FFT parameter object, modulo 2^(32 n) + 1.
#include <algorithm>

#include "kalvex/mul/fft/fft_parameters.h"
#include "kalvex/mul/fft/parameters.h"
#include "kalvex/mul/fft/twiddle_table.h"
#include "kalvex/mul/hnt/block_fft.h"
#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/shape.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_HNT {
namespace {

constexpr std::int32_t no_exact_fft = -3;
constexpr km_u64 smallest_fft_ring_words = 32;
// The largest product of the FFT rows of any build's tables. The HNT's table
// takes the place of the FFT's own in the shared block when it is built after
// it, so it also serves every FFT product of those rows.
constexpr km_u64 fft_rows_largest_bits = 1'114'176;

km_FFTv2::btp_t parameters_of(const BlockProduct& product) {
    return km_FFTv2::btp_t::init_code(product.fft_owner, product.size_code, static_cast<int>(product.point_bits));
}

void plan_all(km_FFTv2::table_d& plan, km_u64 bits) {
    plan.plan(std::min(bits, fft_rows_largest_bits));
    plan_block_twiddles(plan, bits);
}

}  // namespace

bool block_fft_built() { return true; }

void block_fft_describe(BlockProduct& product, km_u64 n, const km_MULv3::TwiddleTables* owner) {
    const km_FFTv2::btp_t exact = km_FFTv2::btp_t::init_exact(32 * n, owner);
    product = BlockProduct{};
    product.mode = block_mode_fft;
    product.ring_words = n;
    product.size_code = exact.size_code;
    product.odd_factor = exact.odd_factor;
    product.power = exact.power;
    product.point_bits = exact.point_bits;
    product.fft_owner = owner;
}

km_u64 block_fft_scratch(km_u64 n) {
    const km_FFTv2::btp_t exact = km_FFTv2::btp_t::init_exact(32 * n);
    // Points of 4 bytes, then two spectra of 8 bytes a point.
    return 20 * exact.length;
}

km_u32 block_fft_square(km_u32* x, const BlockProduct& product, void* scratch) {
    return parameters_of(product).sqr_c32_fused(x, product.ring_words, scratch);
}

km_u32 block_fft_multiply(km_u32* x, const km_u32* y, const BlockProduct& product, void* scratch) {
    return parameters_of(product).mul_c32_fused(x, y, product.ring_words, scratch);
}

void plan_block_twiddles(km_FFTv2::table_d& plan, km_u64 bits) {
    plan.plan(get_table_size(bits));
    // The ordinary plan picks a length by capacity with the widest points; the
    // exact FFT of a ring size may take narrower points and so a longer
    // length, whose levels the ordinary plan of the same size leaves out.
    for (const auto& [table, rows] : {std::pair{short_table.data(), short_table_rows},
                                      std::pair{long_table.data(), long_table_rows}}) {
        for (std::size_t i = 0; i < rows; ++i) {
            const km_u64 n = row_ring_words(table[i]);
            if (n >= smallest_fft_ring_words) {
                const int row = km_FFTv2::exact_row_for(32 * n);
                if (row < 0) {
                    throw km_exception(no_exact_fft, nullptr);
                }
                plan.plan_code(static_cast<int>(km_FFTv2::exact_table[static_cast<std::size_t>(row)].code));
            }
            if (row_capacity(table[i]) >= bits) {
                break;
            }
        }
    }
}

km_u64 block_fft_table_bytes(km_u64 bits) {
    km_FFTv2::table_d plan;
    plan_all(plan, bits);
    return plan.table_bytes;
}

void* block_fft_build_table(km_MULv3::TwiddleTables* tables, km_u64 bits, void* memory) {
    km_FFTv2::table_d plan;
    plan_all(plan, bits);
    tables->fft_table = memory;
    if (memory == nullptr) {
        return nullptr;
    }
    return plan.build(memory);
}

}  // namespace km_HNT
