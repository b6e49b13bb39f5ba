// Newton iterations on big floats in RAM: 1/sqrt(x) of a 64-bit integer, 1/x
// and a/b.
//
// Every iteration doubles the precision: a call for p words first computes the
// result for h = ceil(p / 2) words, then applies one correction step. The "E"
// level works with plain truncated products and serves precisions below 10
// words; the "B" level reuses forward transforms, asks each product only for
// the words it needs, and hands precisions below 10 words to the E level.
//
// Memory comes from the caller: the result y (AL >= p + 3), a scratch region of
// PL words for the temporaries (2h + 5 words for the square root and the
// reciprocal), and at the B level the product memory W, of
// km_MULv3::memory_c64 bytes of the largest product length used (p + 6 for the
// square root, p + 8 for the reciprocal, p + 9 for the division).
//
// Return codes: 0 success; 2 after a printed convergence warning. Callers turn
// any non-zero code into the fatal stop "Computation Failed".
#pragma once

#include <cstdint>

#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/mul_interface.h"

class kmb_StatusLine;

int kxm_invsqrt_udw_E(const km_MULv3::TwiddleTables* tables, void* W, kob_cdi_GFP& y, km_u64 x, km_pL p,
                      km_u64* scratch, km_pL PL);
int kxm_rcp_E(const km_MULv3::TwiddleTables* tables, void* W, kob_cdi_GFP& y, const kob_cdi_GFP& x, km_pL p,
              km_u64* scratch, km_pL PL);

// The B level runs on one thread and hands the thread count to the products;
// its progress labels go on status (null: none).
int kxm_invsqrt_udw_B(const km_MULv3::TwiddleTables* tables, void* W, kob_cdi_GFP& y, km_u64 x, km_pL p,
                      km_u64* scratch, km_pL PL, km_u64 threads, kmb_StatusLine* status);
int kxm_rcp_B(const km_MULv3::TwiddleTables* tables, void* W, kob_cdi_GFP& y, const kob_cdi_GFP& x, km_pL p,
              km_u64* scratch, km_pL PL, km_u64 threads, kmb_StatusLine* status);
// q = a / b. The scratch holds 1/b, the first quotient and the remainder:
// 3h + 10 words at the B level, 2p + 9 below it.
int kxm_div_t9_B(const km_MULv3::TwiddleTables* tables, void* W, kob_cdi_GFP& q, const kob_cdi_GFP& a,
                 const kob_cdi_GFP& b, km_pL p, km_u64* scratch, km_pL PL, km_u64 threads, kmb_StatusLine* status);
