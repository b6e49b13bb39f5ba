// The parameters of a reusable forward transform (the swap-mode operand
// transform): how its outer levels split into passes over the stored
// transform, how many levels the pointwise operations transform in memory,
// and the buffers that takes. The front end reserves swap-file and RAM space
// from get_memory_f before any such transform exists.
//
// Of the km_MULv3 base: the owner's tables serve the block products,
// buffer_bytes is the working memory of the operations (block-product
// workspaces, one pass of elements, two ring elements per thread, the
// in-memory sub-transforms), transform_bytes one transform in a swap file.
#pragma once

#include <cstdint>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/mul_interface.h"
#include "kalvex/mul/hnt/shape.h"

class kmf_HNT_tp final : public km_MULv3::abstract_ftp, public kmb_HNT_tp {
public:
    // A record with no shape yet, for init_from_row.
    explicit kmf_HNT_tp(const km_MULv3::TwiddleTables* owner);
    // For products of up to bits within memory_limit working bytes: the shape
    // (never of depth 3 or less: the length grows by sixteenths until the
    // shape is deeper), then the largest k from 5 on whose working bytes stay
    // within the limit (k = 4 when 5 already exceeds it). km_exception -4 when
    // no row serves the length.
    kmf_HNT_tp(km_u64 bits, km_u64 memory_limit, km_u64 budget, km_u64 thread_count,
               const km_MULv3::TwiddleTables* owner);

    // From a table row with a given k (for the memory estimate only).
    void init_from_row(std::int32_t row_shift, std::int32_t row_multiplier, std::int32_t k, km_u64 budget,
                       km_u64 thread_count);
    // k (at most s - 2), the passes of the s - k outer levels within the
    // budget, and the thread depth those levels leave room for.
    void set_split(std::int32_t k, km_u64 thread_count);
    // The byte fields and the two base values.
    void compute_sizes();

    // The operations over swap files (swap_transform.h): the s - k outer
    // levels run as passes of at most pass_levels levels over the stored
    // transform, the last k in RAM within the pointwise steps. A buffer below
    // an operation's need throws code 2^28 before anything is read.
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
    void mul_inverse_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion U, bool discard, km_MULv3::FileRegion C,
                         km_pL start, km_pL end, void* buffer, km_u64 bytes,
                         kmb_StatusLine* status) const override;
    void mul_inverse_c64(km_MULv3::FileRegion T, km_MULv3::FileRegion U, bool discard, km_MULv3::FileRegion C,
                         km_pL start, km_pL end, void* buffer, km_u64 bytes,
                         kmb_StatusLine* status) const override;
    void pointwise_sqr(km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer, km_u64 bytes,
                       kmb_StatusLine* status) const override;
    void pointwise_mul(km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer, km_u64 bytes,
                       kmb_StatusLine* status) const override;
    void inverse_c32(km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_pL start, km_pL end, void* buffer,
                     km_u64 bytes, kmb_StatusLine* status) const override;
    // Same shift and multiplier: transforms of one shape combine.
    bool same_parameters(const km_MULv3::abstract_ftp& other) const override;

    std::int32_t pass_levels = 0;      // levels of one pass over the stored transform
    std::int32_t max_pass_levels = 0;  // the bound pass_levels comes from
    std::int32_t inner_levels = 0;     // k: the levels done in memory, 2 <= k <= s - 2
    std::int32_t thread_depth = 0;
    std::int32_t passes = 0;           // passes of the s - k outer levels
    km_u64 pass_budget = 0;
    km_u64 element_bytes = 0;
    km_u64 thread_scratch_bytes = 0;   // two ring elements per thread
    km_u64 product_scratch_bytes = 0;  // one block-product workspace per thread
    km_u64 pass_buffer_bytes = 0;      // the elements of one pass
    km_u64 inner_buffer_bytes = 0;     // four in-memory sub-transforms
};

static_assert(sizeof(kmf_HNT_tp) <= km_MULv3::ftp_storage_bytes);

namespace km_HNT {

// The swap-file bytes of two transforms and the working bytes of the largest
// forward transform any product of up to bits may take; km_exception -4
// beyond both tables.
void get_memory_f(km_u64& transform_bytes, km_u64& working_bytes, km_u64 bits, km_u64 budget,
                  km_u64 thread_count);

}  // namespace km_HNT
