// The VSTv2 table: the 24 transforms, one per (N, odd), each with its prime
// set, CRT constants, Pass records, pass pairs and twiddle areas, built into
// one caller-supplied block; and the header-only default table that sizes
// parameters before any table memory exists.
//
// Block layout: 40 transform pointers (entry N 4 + (odd - 1)/2, entries
// 0 .. 15 zero), the 24 headers 1,808 bytes apart, then the 24 data blocks in
// order, each data_bytes long: its N Pass records 9,424 bytes apart, its pass
// pairs 1,648 apart, then the N twiddle areas in prime order.
#pragma once

#include <cstdint>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/mul/vst/v2/prime_sets.h"
#include "kalvex/mul/vst/v2/passes/transform.h"

namespace km_VSTv2 {

inline constexpr int transform_pointer_count = 40;
inline constexpr std::uint64_t transform_header_bytes = 1'808;
inline constexpr std::uint64_t table_header_bytes =
    8 * transform_pointer_count + prime_set_count * transform_header_bytes;  // 43,712

inline constexpr int transform_slot(int N, int odd) { return N * 4 + (odd - 1) / 2; }

// Level 8 and up: the first at which (c0/2 + 1) 4,096 2^(level - 8) passes
// 393,216 (11 for odd 1, 10 for 3 and 5, 9 for 7).
std::int32_t choose_level(const PrimeSet& set);

// N (9,424 + 16 2^l + 32 odd 2^(l + base - 1) + ceil(N/2) 1,648) with
// l = max(level, 8). The pass-pair term is counted N times, as the layout of
// the block has it: the blocks follow each other at exactly this spacing.
std::uint64_t transform_data_bytes(const PrimeSet& set, std::int32_t level);

// The header fields of a transform (no passes), then its buffer sizes;
// returns what size_buffers returns. Throws its km_exception when the level
// is too small.
std::int64_t build_transform_header(Transform& transform, const PrimeSet& set, std::int32_t level);

// The Pass records, pairs and twiddle areas at data; returns data +
// transform_data_bytes.
unsigned char* build_transform_data(Transform& transform, unsigned char* data);

// Gives the transform a data block of its own from the C heap (16-byte
// aligned; the block it had goes back first) and builds its data there, for
// a transform used outside any table. Throws what build_transform_data
// throws, with the new block released and the transform left without data.
void build_own_data(Transform& transform);
// Frees the transform's own data block, if it has one, and forgets the
// passes that lay in it.
void release_own_data(Transform& transform);

class table_t;

class table_d final : public km_MULv3::abstract_table_d<table_t> {
public:
    table_d() { plan(0); }

    // Levels and size; neither depends on the length, which is only kept.
    void plan(km_u64 max_bits) override;
    // The whole table at memory (16-byte aligned); returns memory +
    // table_bytes. With no memory nothing is built and null comes back.
    void* build(void* memory) override;

    km_u64 max_bits = 0;
    km_u64 table_bytes = 0;
    std::int32_t level[prime_set_count] = {};
};

// The 40 transform pointers at the start of a built block.
inline Transform* const* transforms_of(const void* block) { return static_cast<Transform* const*>(block); }

// The 40 pointers of the default table: headers only (no passes, no
// twiddles), built on first use and kept to the end.
Transform* const* default_transforms();

// The block a computation's table step built (TwiddleTables::vstv2_table),
// or null.
inline Transform* const* table_transforms(const km_MULv3::TwiddleTables* tables) {
    return tables != nullptr && tables->vstv2_table != nullptr ? transforms_of(tables->vstv2_table) : nullptr;
}

}  // namespace km_VSTv2
