// The version-1 Vector Transform's forward-transform object of swap mode: an
// operand's transform kept in a swap file, worked on through the caller's RAM
// buffer in chunks. Its shape: the memory levels a a chunk holds (at least
// 4, as many as the memory limit allows), the inner work depth, the column
// split of a chunk pass, the passes over the outer k2 - a levels, the threads
// and the buffer sizes.
//
// Every operation checks its lengths (a fatal stop beyond the capacity) and
// its buffer (code 2^28 when short, before anything is read); the stages are
// in swap_stages.cpp.
#pragma once

#include <cstdint>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/mul_interface.h"
#include "kalvex/mul/vst/v1/parameters.h"

namespace km_VST {

// Code of a buffer below what an operation needs; nothing is read then.
inline constexpr std::int32_t buffer_too_small = 1 << 28;
// The working memory is the five areas and one page more: a buffer of that
// size still holds them once rounded down to whole pages.
inline constexpr std::uint64_t buffer_page_bytes = 4096;

class ftp_t final : public km_MULv3::abstract_ftp, public ctp_t, public BufferPlan {
public:
    // For products of up to bits within memory_limit working bytes; code -4
    // past the last row.
    ftp_t(const km_MULv3::TwiddleTables* tables, std::uint64_t bits, std::uint64_t memory_limit,
          std::uint64_t chunk_budget, std::uint64_t threads);
    // From a row with a = 4 (the memory estimate).
    ftp_t(const km_MULv3::TwiddleTables* tables, const ctp_t& row, std::uint64_t chunk_budget, std::uint64_t threads);

    void plan_levels(std::int32_t memory_levels, std::uint64_t chunk_budget, std::uint64_t threads);
    void plan_memory();

    void sqr_file_c32(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end, km_MULv3::FileRegion A,
                      km_pL AL, void* buffer, km_u64 bytes, kmb_StatusLine* status) const override;
    void mul_file_c32(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end, km_MULv3::FileRegion A,
                      km_pL AL, km_MULv3::FileRegion B, km_pL BL, void* buffer, km_u64 bytes,
                      kmb_StatusLine* status) const override;
    void sqr_file_c64(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end, km_MULv3::FileRegion A,
                      km_pL AL, void* buffer, km_u64 bytes, kmb_StatusLine* status) const override;
    void mul_file_c64(km_SFP_sfd& files, km_MULv3::FileRegion C, km_pL start, km_pL end, km_MULv3::FileRegion A,
                      km_pL AL, km_MULv3::FileRegion B, km_pL BL, void* buffer, km_u64 bytes,
                      kmb_StatusLine* status) const override;
    void forward_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                     kmb_StatusLine* status) const override;
    void forward_c64(km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                     kmb_StatusLine* status) const override;
    void mul_inverse_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion U, bool discard, km_MULv3::FileRegion C,
                         km_pL start, km_pL end, void* buffer, km_u64 bytes, kmb_StatusLine* status) const override;
    void mul_inverse_c64(km_MULv3::FileRegion T, km_MULv3::FileRegion U, bool discard, km_MULv3::FileRegion C,
                         km_pL start, km_pL end, void* buffer, km_u64 bytes, kmb_StatusLine* status) const override;
    void pointwise_sqr(km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer, km_u64 bytes,
                       kmb_StatusLine* status) const override;
    void pointwise_mul(km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer, km_u64 bytes,
                       kmb_StatusLine* status) const override;
    void inverse_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start, km_pL end, void* buffer,
                     km_u64 bytes, kmb_StatusLine* status) const override;
    void inverse_c64(km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start, km_pL end, void* buffer,
                     km_u64 bytes, kmb_StatusLine* status) const override;
    // Transforms of the same row combine: the first two 64-bit words of the
    // row (prime count with odd factor, leaf with outer exponent) are equal.
    bool same_parameters(const km_MULv3::abstract_ftp& other) const override;

    // Bits a transform holds: e 48 (d - 1) 2^(k1 + k2 - 1).
    std::uint64_t capacity_bits() const { return static_cast<std::uint64_t>(max_bits); }
    // The buffer areas: work area A (pass buffers), inner area B (point and
    // column buffers), carry area K and the smallest chunk area D.
    std::uint64_t work_area() const { return pass_buffer_bytes; }
    std::uint64_t inner_area() const { return point_buffer_bytes + column_buffer_bytes; }
    std::uint64_t carry_area() const { return carry_bytes; }
    std::uint64_t chunk_area() const { return chunk_bytes; }

    std::int32_t inner_depth = 0;
    std::int32_t table_depth = 0;
    std::int32_t pass_depth = 0;
    std::int32_t outer_split = 0;
    std::int32_t memory_levels = 0;
    std::int32_t thread_log2 = 0;
    std::uint64_t threads = 1;
    std::int32_t pass_count = 1;
    std::uint64_t chunk_bytes = 0;
    // The I/O size the object was planned for: chunks of at least this many
    // bytes are read and written while the worker transforms the one before.
    std::uint64_t io_bytes = 0;

private:
    // The forward, pointwise and inverse checks: capacity (a fatal stop),
    // then the buffer rounded down to 4,096 bytes against the need.
    void check_length(std::uint64_t bits) const;
    void check_buffer(std::uint64_t bytes, std::uint64_t need) const;
    template <typename W>
    void forward_words(km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_pL AL, void* buffer, km_u64 bytes,
                       kmb_StatusLine* status) const;
    template <typename W>
    void inverse_words(km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start, km_pL end, void* buffer,
                       km_u64 bytes, kmb_StatusLine* status) const;
};
static_assert(sizeof(ftp_t) <= km_MULv3::ftp_storage_bytes);

// The swap-file bytes of two transforms and the working bytes of the largest
// forward-transform object any row up to the one that reaches the length may
// take; returns that row's max_bits; code -4 past the last row.
std::uint64_t get_memory_f(std::uint64_t& transform_bytes, std::uint64_t& working_bytes, std::uint64_t bits,
                           std::uint64_t chunk_budget, std::uint64_t threads);

}  // namespace km_VST
