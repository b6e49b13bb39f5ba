/*
 * Plans the size of a shared twiddle table, then lays its headers and roots out in one block the
 * caller provides. Planning turns a bit length into a size code and the code into a depth per
 * factor; the byte counts derived from the depths then place each family's roots. Planning must
 * therefore come before build.
 */
#include "kalvex/mul/fft/twiddle_table.h"

#include <algorithm>

#include "kalvex/mul/fft/fft_parameters.h"
#include "kalvex/mul/fft/twiddle_layout.h"
#include "kalvex/runtime/base/exceptions.h"

namespace km_FFTv2 {

static_assert(4 * sizeof(twiddle_set) == table_header_bytes);
static_assert(sizeof(twiddle_set) == family_header_bytes);

namespace {

// The smallest depth of every family: the drivers' smallest lengths need it.
constexpr std::int32_t least_depth = 4;

km_u64 family_bytes(int factor, std::int32_t depth) { return km_u64{8} * static_cast<km_u64>(factor) << depth; }

}  // namespace

void table_d::plan(km_u64 bits) {
    const int row = size_row_for(bits);
    // Thrown before any member changes, so a rejected length leaves the earlier plan intact.
    if (row < 0) {
        throw km_exception(-4, nullptr);
    }
    const int code = static_cast<int>(size_table[static_cast<std::size_t>(row)].code);
    max_bits = bits;
    planned_code_plus_4 = code + 4;
    plan_code(code);
}

void table_d::plan_code(int code) {
    // Code 30 asks for depths 8, 7, 6 and 5 for factors 1, 3, 5 and 7.
    depth1 = std::max(depth1, (code + 4) >> 2);
    raise_depth(3, ((code + 2) >> 2) - 1);
    raise_depth(5, ((code + 3) >> 2) - 2);
    raise_depth(7, ((code + 1) >> 2) - 2);
    update_sizes();
}

void table_d::raise_depth(int factor, int depth) {
    // Family 1 stays at least as deep as the family raised, so factor 1 needs no case below.
    depth1 = std::max(depth1, depth);
    switch (factor) {
        case 3: depth3 = std::max(depth3, depth); break;
        case 5: depth5 = std::max(depth5, depth); break;
        case 7: depth7 = std::max(depth7, depth); break;
        default: break;
    }
}

void table_d::update_sizes() {
    bytes1 = family_bytes(1, depth1);
    bytes3 = family_bytes(3, depth3);
    bytes5 = family_bytes(5, depth5);
    bytes7 = family_bytes(7, depth7);
    // bytes7 stays out of the total because build_twiddles fills no factor-7 roots.
    table_bytes = table_header_bytes + bytes1 + bytes3 + bytes5;
}

void* table_d::build(void* memory) {
    if (memory == nullptr) {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(table_bytes));
    }
    auto* bytes = static_cast<unsigned char*>(memory);
    build_twiddles(bytes, bytes + table_header_bytes, *this);
    return bytes + table_bytes;
}

void build_twiddles(void* header, void* data, const table_d& plan) {
    auto* sets = static_cast<twiddle_set*>(header);
    auto* roots = static_cast<unsigned char*>(data);
    twiddle_set::build(&sets[0], reinterpret_cast<double*>(roots), 1, std::max(plan.depth1, least_depth));
    // Steps by the planned size, which must match the depth just built: factor 1 at depth 4 takes
    // 8 << 4 = 128 bytes.
    roots += plan.bytes1;
    twiddle_set::build_radix3(&sets[1], reinterpret_cast<double*>(roots), std::max(plan.depth3, least_depth));
    roots += plan.bytes3;
    twiddle_set::build_radix5(&sets[2], reinterpret_cast<double*>(roots), std::max(plan.depth5, least_depth));
}

TableDepths table_depths(const void* table) {
    const auto* sets = static_cast<const twiddle_set*>(table);
    return {sets[0].depth, sets[1].depth, sets[2].depth};
}

}  // namespace km_FFTv2
