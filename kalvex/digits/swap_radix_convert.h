// Radix conversion of a result that lives in a swap file, under a fixed RAM
// budget.
//
// A node of RL radix words splits into its top t words, converted from the
// fraction truncated, and its low RL - t words, converted from frac(f R^t)
// formed by a swap-file product; nodes that fit the budget are converted in
// RAM by the RAM conversion and stored into the digits file. Every node also
// gives the radix word past its range, so a split compares the top part's
// guess of the low part's first word with the real one and carries or
// borrows through the top part's words on disk.
//
// The verification forms floor(f_top R^N) modulo 2^61 - 1 from a swap-file
// power and product, independently of the conversion's splits.
#pragma once

#include <cstdint>

#include "kalvex/bignum/swap_float.h"

// The budget cannot hold even the smallest node: no re-attempt can help.
inline constexpr int kxr_CBR_does_not_fit = 0x10000000;

// The fraction of x: its stored words below position 0, as a view of x's
// file (no words when x has none there).
kof_cdi_GFP kxr_CBR_fraction_view(const kof_cdi_GFP& x);

// N radix words of the fraction f (a view; positions below 0) into the N
// words of digits that end at byte digits_end; the overlap word into
// *overlap when given. The context's buffer is the RAM budget. 0,
// kxr_CBR_does_not_fit, the mismatch code of an overlap that cannot be
// repaired, or the RAM conversion's failure.
int kxr_CBR_convert_S(const kxr_SwapContext& context, km_u64 R, km_SFP_sf* digits, km_u64 digits_end, km_u64 N,
                      km_u64* overlap, const kof_cdi_GFP& f);

// floor(f_top R^N) modulo 2^61 - 1 into *hash, f_top the top words of f that
// decide it: 0, -3 (R < 2) or the power hash mismatch code.
int kxr_CBR_verify_S(const kxr_SwapContext& context, km_u64 R, km_u64 N, const kof_cdi_GFP& f, km_u64* hash);

// Memory and disk of the conversion of N radix words under a budget (0 on
// success): the least RAM it runs in and the bytes its files reach.
int kxr_CBR_sizes_S(km_u64 R, km_u64 N, km_u64 budget, km_u64 io_bytes, km_u64 threads, km_u64& memory,
                    km_u64& disk);
