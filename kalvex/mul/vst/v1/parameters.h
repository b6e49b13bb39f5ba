// The version-1 Vector Transform's parameters: the table of 169 rows, the
// choice of a row for a product length, and the parameter objects of one
// product in memory (mtp_t) and of a forward transform kept in swap files
// (ftp_t), with their level split, thread plan and buffer sizes.
//
// A row (d primes, odd factor e, leaf exponent k1, outer exponent k2) is a
// transform of N = e 2^(k1 + k2) points; each point carries 24 (d - 1) bits of
// the product, so the row serves products of up to N 24 (d - 1) bits.
#pragma once

#include <array>
#include <cstdint>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/mul/vst/v1/context.h"

namespace km_VST {

inline constexpr int parameter_row_count = 169;

struct ParameterRowBytes {
    std::uint8_t prime_count;
    std::uint8_t outer_log2;
    std::uint8_t odd_factor;
    std::uint8_t leaf_log2;
};
extern const std::array<ParameterRowBytes, parameter_row_count> parameter_rows;

// The transform of a row.
struct ctp_t {
    std::int32_t prime_count = 0;  // d
    std::int32_t odd_factor = 0;   // e
    std::int32_t leaf_log2 = 0;    // k1
    std::int32_t outer_log2 = 0;   // k2
    std::int64_t max_bits = 0;

    void load_row(int row);
    void load_row_from(const ParameterRowBytes* table, int row);
    void update_max_bits();
    // The first row that reaches the length; none: km_exception -4.
    void select(std::uint64_t bits);
    // Bits of one transform in 48-bit words, e d 48 2^(k1 + k2).
    std::int64_t transform_bits() const;
    // Bytes of one leaf block of all pairs, e d 8 2^k1, and packed, 3/4 of it.
    std::uint64_t leaf_block_bytes() const;
};

// The buffer sizes of a thread plan over a row, per thread times threads:
// pass buffers (the transform's work area of 2^inner_depth + 1 blocks with
// their gaps), column buffers (weight tables of 2^column_levels rows), point
// buffers (two blocks) and the carry area of 2^carry_levels segments.
struct BufferPlan {
    std::uint64_t block_bytes = 0;
    std::uint64_t packed_block_bytes = 0;
    std::uint64_t pass_buffer_bytes = 0;
    std::uint64_t column_buffer_bytes = 0;
    std::uint64_t point_buffer_bytes = 0;
    std::uint64_t carry_bytes = 0;

    void size(const ctp_t& row, std::uint64_t threads, std::int32_t inner_depth, std::int32_t column_levels,
              std::int32_t carry_levels);
};

// Work depth for blocks of block_bytes with the levels limit: 4, or the
// largest i in [5, limit] whose 2^i blocks stay within 768 KiB.
std::int32_t work_depth(std::uint64_t block_bytes, std::int32_t limit);

// One product in memory. Working memory: the transform (transform_bytes) per
// operand, then the scratch: pass buffers, point buffers, column buffers,
// carry area.
class mtp_t final : public km_MULv3::abstract_btp, public ctp_t, public BufferPlan {
public:
    mtp_t(const km_MULv3::TwiddleTables* tables, std::uint64_t bits, std::uint64_t threads);
    // From given parameters, with product length max_bits.
    mtp_t(const km_MULv3::TwiddleTables* tables, const ctp_t& row, std::uint64_t threads);

    void plan_threads(std::int32_t code, std::uint64_t threads);
    void plan_memory();

    void forward_c32(void* T, const km_u32* A, km_pL AL, void* S) const override;
    void inverse_sqr_c32(void* T, km_u32* C, km_pL start, km_pL end, void* S) const override;
    void inverse_mul_c32(void* T1, void* T2, km_u32* C, km_pL start, km_pL end, void* S) const override;
    void forward_c64(void* T, const km_u64* A, km_pL AL, void* S) const override;
    void inverse_sqr_c64(void* T, km_u64* C, km_pL start, km_pL end, void* S) const override;
    void inverse_mul_c64(void* T1, void* T2, km_u64* C, km_pL start, km_pL end, void* S) const override;
    bool same_parameters(const km_MULv3::abstract_btp& other) const override;

    std::int32_t inner_depth = 0;  // work depth of the passes
    std::int32_t outer_split = 0;  // column levels of a split
    std::int32_t thread_log2 = 0;
    std::uint64_t threads = 1;

private:
    template <typename W>
    void forward(void* T, const W* A, km_pL AL, void* S) const;
    template <typename W>
    void inverse(void* T1, void* T2, W* C, km_pL start, km_pL end, void* S) const;
};
static_assert(sizeof(mtp_t) <= km_MULv3::btp_storage_bytes);

// The working bytes (scratch and two transforms) of the largest product any
// row up to the one that reaches the length may take; all ones past the last
// row.
std::uint64_t get_memory(std::uint64_t bits, std::uint64_t threads);

// The redundancy bound of a product: 2^(bit length of e + k1 + k2), the
// power of two in (N, 2N].
std::uint64_t redundancy_bound(std::int32_t odd_factor, std::int32_t levels);
// A check value at or above the bound: the red report and km_exception 1.
void redundancy_check(std::uint64_t value, std::uint64_t bound);

}  // namespace km_VST
