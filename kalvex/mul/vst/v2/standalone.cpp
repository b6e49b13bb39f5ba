/*
 * Builds single passes in a heap block of their own and offers tools to print, measure and
 * normalise their blocks. Both create functions go through create_with, which places the Pass
 * record at the start of the block and hands the space after it to the twiddle builder. The block
 * tools read pass.b points, each a double holding a residue times 2^-25, and multiply by
 * fraction_scale to get back to integers.
 */
#include "kalvex/mul/vst/v2/standalone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "kalvex/mul/vst/v2/prime_sets.h"
#include "kalvex/mul/vst/v2/residue.h"
#include "kalvex/runtime/base/console.h"

namespace km_VSTv2 {

namespace {

// Reserves the record and its twiddle area and runs `setup` on it; on an
// exception the block goes back before the exception goes on, so that the
// caller never holds a half-built pass.
template <class Setup>
Pass* create_with(kmb_TableBlock& result, std::uint64_t twiddle_bytes, Setup setup) {
    kmb_TableBlock::allocate(result, nullptr, pass_bytes + twiddle_bytes, 16);
    auto* block = static_cast<unsigned char*>(result.data);
    try {
        Pass* pass = new (block) Pass{};
        setup(*pass, block + pass_bytes);
        // The returned pointer lies inside the block owned by result, so it is valid only as long
        // as that block is.
        return pass;
    } catch (...) {
        kmb_TableBlock::release(result);
        throw;
    }
}

// Truncates toward zero; a residue scaled by 2^25 is already an integer and loses nothing.
std::int64_t integer_of(double x) { return static_cast<std::int64_t>(x); }

}  // namespace

Pass* create_pass(kmb_TableBlock& result, const PrimeSet& set, int prime, std::int32_t count, std::int32_t level) {
    // The size is computed from the same level and count that build_pass_twiddles receives below;
    // changing one without the other would make the area the wrong size.
    return create_with(result, pass_twiddle_bytes_for_count(set.odd, level, count), [&](Pass& pass, void* area) {
        init_pass(pass, set, prime);
        build_pass_twiddles(pass, area, count, level);
    });
}

Pass* create_pass_with_kernels(kmb_TableBlock& result, const PrimeSet& set, int prime, std::int32_t level) {
    // The row count follows from the odd factor here, so the caller gives only level.
    const std::int32_t count = level + base_log(set.odd);
    return create_with(result, pass_twiddle_bytes_for_count(set.odd, level, count), [&](Pass& pass, void* area) {
        select_vstv2_kernels(pass, set, prime);
        build_pass_twiddles(pass, area, count, level);
    });
}

void print_block(const Pass& pass, const double* block) {
    const auto c0 = static_cast<std::uint64_t>(pass.b);
    kmb_CON_print("{");
    for (std::uint64_t k = 0; k < c0; ++k) {
        // Room for a comma, the 20 characters of the longest 64-bit value and the terminator.
        char text[24];
        std::snprintf(text, sizeof text, k == 0 ? "%lld" : ",%lld",
                      static_cast<long long>(integer_of(block[k] * fraction_scale)));
        kmb_CON_print(text);
    }
    kmb_CON_print("}\n");
}

void print_pass_pairs(std::int64_t lead, const double* pairs, std::uint64_t count) {
    char text[64];
    std::snprintf(text, sizeof text, "%lld\t", static_cast<long long>(lead));
    kmb_CON_print(text);
    // Here count is a number of pairs, so 2 * count doubles are read.
    for (std::uint64_t v = 0; v < count; ++v) {
        std::snprintf(text, sizeof text, "{%lld,%lld}", static_cast<long long>(integer_of(pairs[2 * v] * fraction_scale)),
                      static_cast<long long>(integer_of(pairs[2 * v + 1] * fraction_scale)));
        kmb_CON_print(text);
    }
    kmb_CON_print("\n");
}

namespace {

std::int64_t largest_scaled(const Pass& pass, const double* block, double factor) {
    std::int64_t largest = 0;
    // Each product is truncated before its magnitude is taken, so fractions below one count as 0,
    // as does an empty block.
    for (std::int64_t k = 0; k < pass.b; ++k) largest = std::max(largest, std::abs(integer_of(block[k] * factor)));
    return largest;
}

}  // namespace

std::int64_t block_magnitude(const Pass& pass, const double* block) {
    return largest_scaled(pass, block, fraction_scale);
}

std::int64_t block_quotient_magnitude(const Pass& pass, const double* block) {
    // A point x 2^-25 times -2^25/p is -x/p. Balanced residues stay below 1/2 and give 0, while a
    // point holding 5p/2 gives 2, so a nonzero result reveals points of magnitude p or more.
    return largest_scaled(pass, block, pass.quotient_factor[0]);
}

// Works in place, multiplying by the factor the pass keeps at scale[k]; k is not checked here.
void scale_block(const Pass& pass, double* block, int k) {
    const ModulusConstants m = constants_of(pass);
    const double scale = pass.scale[k];
    // Four vectors (eight points) a step: c0 is a multiple of 16.
    for (std::int64_t i = 0; i < pass.b; i += 8) {
        for (int j = 0; j < 8; ++j) block[i + j] = mulmod(m, block[i + j], scale);
    }
}

SplitHelpers split_helpers(std::int64_t a, std::int64_t b) {
    const std::int64_t half = a / 2;
    // The last member equals min(b, a - 4). For a = 10, b = 7 the three are 5, 5 and 6; b = 5
    // would give 5, 5 and 5.
    return {half, std::min(b, half), b < a - 3 ? b : a - 4};
}

}  // namespace km_VSTv2
