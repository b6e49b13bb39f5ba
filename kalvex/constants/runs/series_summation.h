// Series summation over the parameter table in RAM.
//
// The table (series/series_engine.h) cuts the terms [0, N) into rows. The
// chunk walk (the B_PSR members of the series families, declared in
// series/series_recursion.h and defined in series/series_walk_<family>.cpp)
// visits the rows from the last to the first, computes each row's numbers
// with the recursion of series/series_recursion.h through a recursion top
// (the B_BSR members: status breadcrumbs and at most one serial split), checks
// their residues modulo 2^61 - 1 and folds them into accumulators holding the
// numbers of all later terms. Each row is folded at the precision that row
// still needs, so late rows are merged with short numbers.
//
// Accumulators, chunk numbers and scratch belong to the caller; the walks and
// tops only write them. For a row whose recursion needs w words per number,
// K = w rounded down to even: the four numbers of a three-number row (T, Q, P
// and a scratch number) take K words each, two in each chunk buffer, so each
// chunk buffer must hold 2K words.
//
// The drivers below allocate from the computation's working heap and free all
// they take before returning, except the result's buffer, which comes from the
// division and belongs to the caller.
#pragma once

#include <cstdint>

#include "kalvex/bignum/big_float.h"
#include "kalvex/constants/series/series_engine.h"
#include "kalvex/constants/series/series_recursion.h"

class kmb_StatusLine;
class kxr_Computation;

// result = result_multiplier * (T + add * Q) / (Q * q_multiplier) for the sum
// T/Q of a three-number series, at the computation's precision ("Summing
// Series..."). The result's buffer comes from the working heap and belongs to
// the caller. Returns result.
kob_cdi_GFP& kxf_Series_B(kob_cdi_GFP& result, const kx_BSS_P2B3_Type0& series, kxr_Computation& computation,
                          km_u64 add, km_u64 q_multiplier, std::int64_t result_multiplier, kmb_StatusLine* status);

// accumulator += coefficient * ArcCoth(x), one term of a Machin-like formula.
void kxf_ArcCoth_B(kxr_Computation& computation, kob_cdi_GFP& accumulator, km_u64 x, std::int64_t coefficient,
                   kmb_StatusLine* status);

// Series C of the refined Brent-McMillan formula with n = 2^k:
// result = value - (1 + S_C) (x_source / y_source)^2 / 2^(k+2).
// result and y are work numbers of the caller (with their buffers); value, y,
// x_source and y_source are consumed: their buffers are freed.
void kxf_EulerGamma_BMR_series_C_B(kxr_Computation& computation, std::int32_t k, kob_cdi_GFP& result,
                                   kob_cdi_GFP& value, kob_cdi_GFP& y, kob_cdi_GFP& x_source,
                                   kob_cdi_GFP& y_source, kmb_StatusLine* status);
