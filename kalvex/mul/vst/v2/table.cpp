/*
 * Sizes and builds the table of VSTv2 transforms in one block. A plan picks a level for each prime
 * set and adds up the bytes; a build then writes headers and slot pointers first, and the data
 * blocks after them, since the data step reads its prime set, level and block shift from the
 * header. Each data block starts where the preceding call returned, so sizing and building must
 * agree on the spacing. The same data step also serves a transform with its own heap block, and
 * the default table stops after the headers.
 */
#include "kalvex/mul/vst/v2/table.h"

#include <cmath>
#include <cstring>
#include <new>

#include "kalvex/mul/vst/v2/pass.h"
#include "kalvex/runtime/base/heap.h"

namespace km_VSTv2 {

// Headers are placed at this fixed stride, so a larger Transform would run into the next one.
static_assert(sizeof(Transform) <= transform_header_bytes);
// 8 * 40 pointer bytes plus 24 * 1,808 header bytes: 320 + 43,392.
static_assert(table_header_bytes == 43'712);

namespace {

constexpr std::int32_t least_level = 8;

std::uint64_t ceil_half(std::uint64_t n) { return (n + 1) / 2; }

// x = hi 2^24 + lo with |lo| <= 2^23: the halves keep every product in the
// reconstruction within 48 bits.
void split_24(double x, double& lo, double& hi) {
    const double scaled = x * (1.0 / 16'777'216.0);
    // Rounds to nearest, so lo can be negative: x = 16,777,215 gives hi = 1, lo = -1.
    hi = std::floor(scaled + 0.5);
    lo = (scaled - hi) * 16'777'216.0;
}

}  // namespace

std::int32_t choose_level(const PrimeSet& set) {
    const std::uint64_t c0 = static_cast<std::uint64_t>(set.odd) << base_log(set.odd);
    std::int32_t level = least_level;
    // With c0 = 32, x runs through 69,632, 139,264 and 278,528 before 557,056 ends the loop, so
    // the level is 11.
    for (std::uint64_t x = (c0 / 2 + 1) * 4'096; x <= 393'216; x *= 2) ++level;
    return level;
}

std::uint64_t transform_data_bytes(const PrimeSet& set, std::int32_t level) {
    const std::int32_t l = level < least_level ? least_level : level;
    const auto N = static_cast<std::uint64_t>(set.N);
    // For N = 4 this reserves 4 * 2 = 8 pair records, although two are placed.
    return N * (pass_bytes + pass_twiddle_bytes(set.odd, l) + ceil_half(N) * pass_pair_bytes);
}

std::int64_t build_transform_header(Transform& transform, const PrimeSet& set, std::int32_t level) {
    // This also nulls own_data, so a transform that owns a block must release it before its header
    // is rebuilt.
    std::memset(static_cast<void*>(&transform), 0, sizeof transform);
    // The pointer is kept and read again by the data step, so the set must outlive the transform.
    transform.prime_set = &set;
    transform.count = set.N;
    transform.pairs = static_cast<std::int32_t>(ceil_half(static_cast<std::uint64_t>(set.N)));
    transform.len = set.odd;
    transform.shift = set.shift;
    transform.max_length = static_cast<std::int64_t>(set.odd) << set.shift;
    transform.max_depth = level;
    transform.block_shift = base_log(set.odd);
    const auto N = static_cast<std::uint64_t>(set.N);
    const std::uint64_t c0 = static_cast<std::uint64_t>(set.odd) << transform.block_shift;
    transform.b = static_cast<std::int64_t>(c0);
    transform.half_block = static_cast<std::int64_t>(c0 / 2);
    // Counted in pairs of doubles: c0 = 32 gives 16 pairs for the points and one spare.
    transform.point_pitch = c0 / 2 + 1;
    transform.position_pitch = N * transform.point_pitch;
    // Six bytes a residue in units of 16 bytes: c0 = 32 gives 192 bytes, or 12 units.
    transform.packed_block = 3 * (c0 / 8);
    transform.packed_pitch = N * transform.packed_block;
    transform.packed_row_bytes = 16 * transform.packed_pitch;

    transform.output_constant[0] = set.output_constant;
    transform.output_constant[1] = set.output_constant;
    for (int j = 0; j < set.N; ++j) split_24(set.product[j], transform.crt_vector_lo[j], transform.crt_vector_hi[j]);
    for (int k = 0; k < set.N; ++k) {
        for (int j = 0; j < set.N; ++j) {
            // Rows are packed at stride N: for N = 5, entry (1, 2) lies at index 7.
            split_24(set.crt[k][j], transform.crt_matrix_lo[k * set.N + j], transform.crt_matrix_hi[k * set.N + j]);
        }
    }
    return transform.size_buffers();
}

unsigned char* build_transform_data(Transform& transform, unsigned char* data) {
    const PrimeSet& set = *transform.prime_set;
    const std::int32_t level = transform.max_depth;
    const std::int32_t count = level + transform.block_shift;
    const auto N = static_cast<std::uint64_t>(transform.count);
    unsigned char* pairs = data + N * pass_bytes;
    unsigned char* area = pairs + static_cast<std::uint64_t>(transform.pairs) * pass_pair_bytes;
    const std::uint64_t area_bytes = pass_twiddle_bytes_for_count(transform.len, level, count);
    for (int i = 0; i < transform.count; ++i) {
        Pass* pass = new (data + static_cast<std::uint64_t>(i) * pass_bytes) Pass;
        select_vstv2_kernels(*pass, set, i);
        transform.passes[i] = pass;
        build_pass_twiddles(*pass, area, count, level);
        area += area_bytes;
    }
    for (int j = 0; j < transform.pairs; ++j) {
        PassPair* pair = new (pairs + static_cast<std::uint64_t>(j) * pass_pair_bytes) PassPair;
        // With an odd count the last pair has no second pass: for five primes, pair 2 holds pass 4
        // and null.
        const Pass* second = 2 * j + 1 < transform.count ? transform.passes[2 * j + 1] : nullptr;
        build_pass_pair(*pair, *transform.passes[2 * j], second);
        transform.pass_pairs[j] = pair;
    }
    // Steps by the reserved size, not from the last area written, to match the sum made in plan.
    return data + transform_data_bytes(set, level);
}

void release_own_data(Transform& transform) {
    kmb_ALC_free_if(transform.own_data);
    transform.own_data = nullptr;
    transform.own_data_bytes = 0;
    for (Pass*& pass : transform.passes) pass = nullptr;
    for (PassPair*& pair : transform.pass_pairs) pair = nullptr;
}

void build_own_data(Transform& transform) {
    release_own_data(transform);
    const std::uint64_t bytes = transform_data_bytes(*transform.prime_set, transform.max_depth);
    // Stored before the build starts, so that the handler below can find and free the block.
    transform.own_data = kmb_ALC_alloc(nullptr, bytes, 16);
    transform.own_data_bytes = bytes;
    try {
        build_transform_data(transform, static_cast<unsigned char*>(transform.own_data));
    } catch (...) {
        release_own_data(transform);
        throw;
    }
}

namespace {

// The pointers and the 24 headers (no data) at block.
Transform** build_levels(void* block, const table_d& table) {
    auto** pointers = static_cast<Transform**>(block);
    auto* headers = static_cast<unsigned char*>(block) + 8 * transform_pointer_count;
    const PrimeSet* sets = prime_sets();
    // The 24 sets fill fewer than the 40 slots; the others must read as null.
    for (int i = 0; i < transform_pointer_count; ++i) pointers[i] = nullptr;
    for (int t = 0; t < prime_set_count; ++t) {
        Transform* transform = new (headers + static_cast<std::uint64_t>(t) * transform_header_bytes) Transform;
        build_transform_header(*transform, sets[t], table.level[t]);
        pointers[transform_slot(sets[t].N, sets[t].odd)] = transform;
    }
    return pointers;
}

}  // namespace

void table_d::plan(km_u64 bits) {
    max_bits = bits;
    table_bytes = table_header_bytes;
    const PrimeSet* sets = prime_sets();
    for (int t = 0; t < prime_set_count; ++t) {
        level[t] = choose_level(sets[t]);
        table_bytes += transform_data_bytes(sets[t], level[t]);
    }
}

void* table_d::build(void* memory) {
    if (memory == nullptr) return nullptr;
    Transform** pointers = build_levels(memory, *this);
    unsigned char* data = static_cast<unsigned char*>(memory) + table_header_bytes;
    const PrimeSet* sets = prime_sets();
    for (int t = 0; t < prime_set_count; ++t) {
        // Headers lie in set order but are found by slot: (5, 3) is entry 21.
        data = build_transform_data(*pointers[transform_slot(sets[t].N, sets[t].odd)], data);
    }
    return data;
}

Transform* const* default_transforms() {
    struct DefaultTable {
        alignas(16) unsigned char block[table_header_bytes];
        DefaultTable() { build_levels(block, table_d{}); }
    };
    // Initialised once, even with concurrent first callers. The pointers refer into this same
    // object, so it must stay in place.
    static const DefaultTable table;
    return transforms_of(table.block);
}

}  // namespace km_VSTv2
