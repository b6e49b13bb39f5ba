// The hybrid NTT over swap files: forward transforms, pointwise squares and
// products and inverse transforms of operands that do not fit in RAM.
//
// A stored transform is 2^s ring elements of n + 1 words in natural order. Its
// s - k outer levels run as passes over the file, level group by level group:
// a region of 2^D contiguous elements takes a group of q levels on its 2^(D-q)
// columns (elements j, j + 2^(D-q), ...; column j with twiddle offset j f_D,
// f_D = 32 n >> (D - 2)), then each of its 2^q contiguous rows is a region of
// depth D - q. The last k levels are the pointwise steps' own, done in RAM on
// rows of 2^k consecutive elements. Forward: columns, then rows; inverse: rows,
// then columns, the outermost column pass recombining the product's words.
// The group sizes depend on the object only (its pass_levels), so a forward
// and the inverse that undoes it split the levels the same way.
//
// Each pass reads column chunks (one strided read per chunk) into one half of
// the chunk area of the caller's buffer while a worker thread transforms the
// other half.
#pragma once

#include <cstdint>

#include "kalvex/bignum/mul_interface.h"
#include "kalvex/bignum/words.h"

class kmf_HNT_tp;

namespace km_HNT {

// Code of a buffer below what an operation needs; nothing is read then.
inline constexpr std::int32_t buffer_too_small = 1 << 28;
// Code of a coefficient that did not fit: the whole window is written first.
inline constexpr std::int32_t recombination_failed = 1;

// Levels of the group a region of depth D starts with: the D - k outer levels
// in near-equal groups, none above pass_levels.
unsigned group_levels(unsigned D, unsigned k, unsigned pass_levels);

// The stages of the swap-mode slots of kmf_HNT_tp (AL, start and end in
// 32-bit words).
void sf_forward_outer(const kmf_HNT_tp& tp, km_MULv3::FileRegion T, km_MULv3::FileRegion A, km_u64 AL,
                      void* buffer, km_u64 bytes, kmb_StatusLine* status);
void sf_pointwise_sqr(const kmf_HNT_tp& tp, km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer,
                      km_u64 bytes, kmb_StatusLine* status);
void sf_pointwise_mul(const kmf_HNT_tp& tp, km_MULv3::FileRegion D, km_MULv3::FileRegion S, void* buffer,
                      km_u64 bytes, kmb_StatusLine* status);
void sf_inverse_outer(const kmf_HNT_tp& tp, km_MULv3::FileRegion T, km_MULv3::FileRegion C, km_u64 start,
                      km_u64 end, void* buffer, km_u64 bytes, kmb_StatusLine* status);

}  // namespace km_HNT
