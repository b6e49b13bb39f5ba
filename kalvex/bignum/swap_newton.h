// Newton iterations on swap numbers: 1/sqrt(x) of a word, 1/x and x/y.
//
// A call for precision a (words) runs the RAM iteration inside the context's
// buffer when the whole problem fits there, and stores the result in a swap
// file. Otherwise it computes the result for about half the precision by
// calling itself, then makes one correction step on swap numbers: the
// estimate's forward transform is kept in a transform file for the two
// products that need it, and every product is restricted to the words that
// matter. The result's file carries the caller's name; every intermediate
// file is gone when the call returns or throws.
//
// Failures: code 2 km_exception on a convergence failure (after a printed
// report), the RAM level's code when it fails, and the fatal stops of a
// precision below 10 words that does not fit the buffer and of an
// impossible carry out of the final adjustment.
#pragma once

#include "kalvex/bignum/swap_float.h"

kof_cdi_GFP kxm_invsqrt_udw_S(const kxr_SwapContext& context, const wchar_t* name, km_u64 x, km_pL a);
kof_cdi_GFP kxm_rcp_S(const kxr_SwapContext& context, const wchar_t* name, const kof_cdi_GFP& x, km_pL a);
kof_cdi_GFP kxm_div_t9_S(const kxr_SwapContext& context, const wchar_t* name, const kof_cdi_GFP& x,
                         const kof_cdi_GFP& y, km_pL a);

// Bytes of the RAM level's buffer for precision a: product scratch, numbers
// and Newton scratch (the level runs in RAM when this is at most the
// buffer's bytes).
km_u64 kxm_invsqrt_udw_S_ram_bytes(km_pL a, km_u64 threads);
km_u64 kxm_rcp_S_ram_bytes(km_pL a, km_u64 threads);
km_u64 kxm_div_t9_S_ram_bytes(km_pL a, km_u64 threads);
