// Digit output of a result that lives in a swap file: the hexadecimal digits
// straight from its words, and the decimal digits through the swap-mode
// radix conversion into the swap file "kxr_R.sf", written in chunks that fit
// the working heap, then checked modulo 2^61 - 1 as in RAM mode.
#pragma once

#include "kalvex/bignum/swap_float.h"
#include "kalvex/constants/computation.h"

void kxr_output_hex_S(kxr_Computation& computation, kxr_DigitFiles& files, const kof_cdi_GFP& x);
void kxr_output_decimal_S(kxr_Computation& computation, kxr_DigitFiles& files, const kof_cdi_GFP& x);
