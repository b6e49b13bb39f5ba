// Radix conversion of a result that lives in a swap file, under a fixed RAM
// budget.
//
// The levels of the RAM conversion's tree whose nodes fit the budget (the
// RAM levels, 0 to L' - 1) run in RAM exactly as the RAM conversion runs
// them: a node of such a level is loaded from the scratch file, converted and
// stored into the digits file. The levels above them (the swap levels) split
// through the swap-mode multiplication, with each level's power of the radix
// transformed once into a table file and reused by every node of the level.
// The fraction and the products of the swap levels live in one scratch file.
//
// The verification forms floor(f_top R^N) modulo 2^61 - 1 from a swap-file
// power and product, independently of the conversion's splits.
#pragma once

#include <cstdint>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/swap_float.h"
#include "kalvex/digits/radix_convert.h"

class km_SFP_sf;
class km_SFP_sfd;
class kmb_StatusLine;

// The budget cannot hold what the conversion needs: no re-attempt can help.
inline constexpr int kxr_CBR_does_not_fit = 0x10000000;
// The budget is below the verification's multiplication: no re-attempt can
// help either. Kept apart from the power hash mismatch (0x10000000), which a
// re-attempt may cure, so that the caller can tell the two apart.
inline constexpr int kxr_CBR_verify_does_not_fit = 0x10000001;
// Bytes at the start of the caller's block that hold the swap plan; the rest
// is the RAM budget.
inline constexpr km_u64 kmp_CBR_swap_plan_bytes = 23664;
// Below this many levels no level is converted through swap files.
inline constexpr int kmp_CBR_least_ram_levels = 4;

struct kmp_CBR_FileAt {
    km_SFP_sf* file;
    km_u64 position;
};

struct kmp_CBRv2_ci_btrf_sp {
    // The plan of the RAM levels; its per-level window, power zeros and
    // product length also hold those of the swap levels.
    kmp_CBRv2_ci_btrf_ap ram;
    std::int32_t ram_levels;  // L'
    std::int32_t levels;      // L
    // Swap level j's multiplication parameters are swap_params[j - L'].
    km_MULv3::TransformHolder* swap_params;
    kmp_CBR_FileAt ram_tables;                             // "kxr_CBR_table_M.sf"
    kmp_CBR_FileAt level_tables[kmp_CBR_max_levels];       // "kxr_CBR_table_XX.sf" of swap level XX
    km_u64 params_bytes;
    km_u64 fraction_bytes;   // F, the size of "kxr_CBR_scratch.sf"
    km_u64 table_disk_bytes;
    km_u64 largest_swap_transform;
    km_u64 disk_bytes;
    km_u64 ram_need;
    km_u64 io_size;
    // The RAM levels' parameter slots, then the swap levels' ones: L slots
    // in all, whatever L' is, so that 64 levels of the larger kind fit.
    alignas(16) unsigned char slots[kmp_CBR_max_levels * sizeof(km_MULv3::TransformHolder)];

    const km_MULv3::abstract_ftp& swap_level(int j) const { return *swap_params[j - ram_levels].params; }
};
static_assert(sizeof(kmp_CBRv2_ci_btrf_sp) <= kmp_CBR_swap_plan_bytes, "the swap plan must fit its reserved bytes");

// 0, or the RAM plan's error; a km_exception of the multiplication layer when
// no algorithm covers a swap level's product.
int kmp_CBRv2_ci_btrf_sp_make(kmp_CBRv2_ci_btrf_sp& plan, const km_MULv3::TwiddleTables* tables, km_u64 R,
                              km_u64 N, km_u64 budget, km_u64 io_size, km_u64 threads);

// Memory and disk of the conversion of N radix words under a memory of
// `memory` bytes (0 on success, -1 when no sizing exists): the block the
// conversion runs in and the bytes its files reach.
int kxr_CBR_sizes_S(km_u64 R, km_u64 N, km_u64 memory, km_u64 io_size, km_u64 threads, km_u64& ram,
                    km_u64& disk);

// The power tables: RAM levels into "kxr_CBR_table_M.sf", each swap level
// into its own file. 0, or 1 when a power's zero words are not the planned
// ones.
int kxr_CBR_build_tables_S(km_SFP_sfd& files, const km_MULv3::TwiddleTables* tables, kmp_CBRv2_ci_btrf_sp& plan,
                           unsigned char* ram_area, km_u64 budget, kmb_StatusLine* status);

// RL digits of the fraction ending at byte r of the fraction file into the RL
// words ending at byte v of the digits file, the overlap digit into *overlap.
// tables_loaded says whether the RAM area still holds the RAM tables.
int kmd_CBRv2_ci_btrf_S(km_SFP_sfd& files, const km_MULv3::TwiddleTables* tables, const kmp_CBRv2_ci_btrf_sp& plan,
                        km_SFP_sf* digits, km_u64 v, km_u64 RL, km_u64* overlap, km_SFP_sf* fraction, km_u64 r,
                        int level, bool& tables_loaded, unsigned char* ram_area, km_u64 budget,
                        kmb_StatusLine* status);

// The overlap repair of a swap split: the top part's t digits lie below byte
// v of the digits file, the low part's first digit is D and the top part's
// guess of it C. A carry or borrow walks the top part's digits on disk in
// chunks of 2, 4, 8 ... words (at most budget / 8, read into buffer) until it
// is absorbed. 0 or the overlap mismatch code.
int kmd_CBR_repair_overlap_S(km_SFP_sf* digits, km_u64 R, km_u64 v, km_u64 t, km_u64 C, km_u64 D, km_u64 RL,
                             km_u64* buffer, km_u64 budget);

// The fraction of x: its stored words below position 0, as a view of x's
// file (no words when x has none there).
kof_cdi_GFP kxr_CBR_fraction_view(const kof_cdi_GFP& x);

// N radix words of the fraction f (a view; positions below 0) into the N
// words of digits that end at byte digits_end; the overlap word into *overlap
// when given. The context's buffer is the block: the swap plan, then the RAM
// budget. 0, -3 (R < 2), 1 (a power table failed), kxr_CBR_does_not_fit or
// the mismatch code of an overlap that cannot be repaired.
int kxr_CBR_convert_S(const kxr_SwapContext& context, km_u64 R, km_SFP_sf* digits, km_u64 digits_end, km_u64 N,
                      km_u64* overlap, const kof_cdi_GFP& f);

// The verification's product under a budget: the fraction words it takes,
// its parameters (in params), their RAM need and transform size. 0.
int kxr_CBR_sizes_S_mul(const km_MULv3::TwiddleTables* tables, km_u64 R, km_u64 N, km_u64 budget, km_u64 io_size,
                        km_u64 threads, km_MULv3::TransformHolder& params, km_u64& words, km_u64& ram_need,
                        km_u64& transform_bytes);

// floor(f_top R^N) modulo 2^61 - 1 into *hash, f_top the top words of f that
// decide it; the context's buffer is the RAM budget. 0, -3 (R < 2), the power
// hash mismatch code or kxr_CBR_verify_does_not_fit.
int kxr_CBR_verify_S(const kxr_SwapContext& context, km_u64 R, km_u64 N, const kof_cdi_GFP& f, km_u64* hash);
