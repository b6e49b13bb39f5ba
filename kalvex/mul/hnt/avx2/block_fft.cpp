// Block products by the FFTv3 module of this build (AVX2 or XOP): its fused
// one-call products modulo 2^(32 n) + 1 on the exact shape of 32 n bits.
#include <algorithm>
#include <utility>

#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/hnt/block_fft.h"
#include "kalvex/mul/hnt/block_product.h"
#include "kalvex/mul/hnt/shape.h"

namespace km_HNT {
namespace {

// The largest product of the FFT rows of the AVX2 and XOP tables (20,482
// words of 32 bits). The HNT's table takes the place of the FFT's own in the
// shared block when it is built after it, so it also serves every FFT
// product of those rows.
constexpr km_u64 fft_rows_largest_bits = 655'424;

// The module's shortest exact length (1,152 bits, 36 words) lies above the
// smallest FFT ring sizes, so those rings keep Karatsuba: a stop there would
// end a product the Karatsuba block mode computes exactly.
bool below_exact_lengths(km_u64 n) { return 32 * n < km_FFTv3::exact_table[0].length; }

// The exact shape of 32 n bits, if the module has one.
bool find_exact(km_FFTv3::ctp_t& shape, km_u64 n) {
    const km_u64 bits = 32 * n;
    const auto row = std::lower_bound(km_FFTv3::exact_table.begin(), km_FFTv3::exact_table.end(), bits,
                                      [](const km_FFTv3::length_row& r, km_u64 b) { return r.length < b; });
    if (row == km_FFTv3::exact_table.end() || row->length != bits) {
        return false;
    }
    km_FFTv3::ctp_t::from_shape(shape, row->family, row->shift, row->bits);
    return true;
}

km_FFTv3::btp_t parameters_of(const BlockProduct& product) {
    km_FFTv3::ctp_t shape;
    km_FFTv3::ctp_t::from_shape(shape, product.odd_factor, product.power, static_cast<std::int32_t>(product.point_bits));
    return km_FFTv3::btp_t::from_ctp(shape, product.fft_owner);
}

// Every general row up to the FFT rows' largest product, then the exact
// shape of every HNT row's ring size up to the first row that holds bits.
// Ring sizes without an exact shape plan nothing: their products stop with
// km_exception -3 when described, before any table is read. None of them
// belongs to a row past the FFT rows.
void plan_all(km_FFTv3::table_d& plan, km_u64 bits) {
    plan.plan(std::min(bits, fft_rows_largest_bits));
    for (const auto& [table, rows] : {std::pair{short_table.data(), short_table_rows},
                                      std::pair{long_table.data(), long_table_rows}}) {
        for (std::size_t i = 0; i < rows; ++i) {
            km_FFTv3::ctp_t shape;
            if (find_exact(shape, row_ring_words(table[i]))) {
                plan.widen(shape);
            }
            if (row_capacity(table[i]) >= bits) {
                break;
            }
        }
    }
}

}  // namespace

bool block_fft_built() { return true; }

void block_fft_describe(BlockProduct& product, km_u64 n, const km_MULv3::TwiddleTables* owner) {
    if (below_exact_lengths(n)) {
        make_karatsuba_product(product, n);
        return;
    }
    km_FFTv3::ctp_t shape;
    km_FFTv3::ctp_t::select_exact(shape, 32 * n);
    product = BlockProduct{};
    product.mode = block_mode_fft;
    product.ring_words = n;
    product.size_code = km_FFTv3::size_code(shape.family, shape.shift);
    product.odd_factor = shape.family;
    product.power = shape.shift;
    product.point_bits = shape.bits;
    product.fft_owner = owner;
}

km_u64 block_fft_scratch(km_u64 n) {
    km_FFTv3::ctp_t shape;
    if (below_exact_lengths(n) || !find_exact(shape, n)) {
        return 0;
    }
    // The staging form (4 bytes a field), then two transforms of 8 bytes a field.
    return 20 * static_cast<km_u64>(shape.points);
}

km_u32 block_fft_square(km_u32* x, const BlockProduct& product, void* scratch) {
    return parameters_of(product).sqr_c32_fused(x, product.ring_words, scratch);
}

km_u32 block_fft_multiply(km_u32* x, const km_u32* y, const BlockProduct& product, void* scratch) {
    return parameters_of(product).mul_c32_fused(x, y, product.ring_words, scratch);
}

km_u64 block_fft_table_bytes(km_u64 bits) {
    km_FFTv3::table_d plan;
    plan_all(plan, bits);
    return plan.bytes;
}

void* block_fft_build_table(km_MULv3::TwiddleTables* tables, km_u64 bits, void* memory) {
    km_FFTv3::table_d plan;
    plan_all(plan, bits);
    tables->fft_table = memory;
    if (memory == nullptr) {
        return nullptr;
    }
    return plan.build(memory);
}

}  // namespace km_HNT
