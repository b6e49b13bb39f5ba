#pragma once

#include "kalvex/bignum/words.h"

// Windows of a product: out[0..end - first) receives the words [first, end) of
// the product. The high words of the window are exact; its lowest words may lack
// the carry of partial products that lie wholly below the window, which are
// never formed. The operands are first trimmed (low words whose products all lie
// below first, high words at or above end), then the trimmed product is formed
// in scr, followed by its own Karatsuba scratch. first <= end.

void kmi_MULB_c32_sqr_range(km_u32* out, km_pL first, km_pL end, const km_u32* x, km_pL xn, km_u32* scr);
void kmi_MULB_c32_elm_range(km_u32* out, km_pL first, km_pL end, const km_u32* x, const km_u32* y, km_pL n,
                            km_u32* scr);
void kmi_MULB_c32_mul_range(km_u32* out, km_pL first, km_pL end, const km_u32* x, km_pL xn, const km_u32* y, km_pL yn,
                            km_u32* scr);

void kmb_MULB_c64i_sqr_range(km_u64* out, km_pL first, km_pL end, const km_u64* x, km_pL xn, km_u64* scr);
void kmb_MULB_c64i_elm_range(km_u64* out, km_pL first, km_pL end, const km_u64* x, const km_u64* y, km_pL n,
                             km_u64* scr);
void kmb_MULB_c64i_mul_range(km_u64* out, km_pL first, km_pL end, const km_u64* x, km_pL xn, const km_u64* y, km_pL yn,
                             km_u64* scr);

// Scratch words a window needs: the trimmed product plus its kernel's scratch.
km_pL kmi_MULB_c32_sqr_range_scratch(km_pL first, km_pL end, km_pL xn);
km_pL kmi_MULB_c32_mul_range_scratch(km_pL first, km_pL end, km_pL xn, km_pL yn);
km_pL kmb_MULB_c64i_sqr_range_scratch(km_pL first, km_pL end, km_pL xn);
km_pL kmb_MULB_c64i_mul_range_scratch(km_pL first, km_pL end, km_pL xn, km_pL yn);
