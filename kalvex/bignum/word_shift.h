#pragma once

#include "kalvex/bignum/words.h"

// Bit shifts of word arrays by s bits, 0 <= s < word width; out may equal x.
// A left shift writes n words and returns the bits pushed out at the top (the top
// input word shifted right by width - s); a right shift writes n words and
// returns the bits pushed out at the bottom, left-aligned (the lowest input word
// shifted left by width - s). With s = 0 both copy and return 0.

km_u32 kmi_MULB_c32_shift_left(km_u32* out, const km_u32* x, km_pL n, unsigned s);
km_u32 kmi_MULB_c32_shift_right(km_u32* out, const km_u32* x, km_pL n, unsigned s);
km_u64 kmi_MULB_c64_shift_left(km_u64* out, const km_u64* x, km_pL n, unsigned s);
km_u64 kmi_MULB_c64_shift_right(km_u64* out, const km_u64* x, km_pL n, unsigned s);
