// Conversion of a binary fraction into words of another radix R (10^19 for
// decimal output: 19 digits per 64-bit word).
//
// The fraction f = 0.d1 d2 ... is split recursively: the top t digits come
// from f truncated, the rest from frac(f * R^t). The powers R^t of every level
// are prepared once as forward transforms, so a split costs one forward and
// one inverse transform. Every node also produces one digit past its range;
// comparing it with the neighbour's first digit repairs truncation errors and
// catches faults. Failures are return codes (0 success); the caller redoes the
// whole conversion.
//
// Words are little-endian; the radix words are written below a "digits end"
// pointer, so d1 is the word just below it.
#pragma once

#include <cstdint>

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/words.h"

class kmb_StatusLine;
struct kmb_Thread;

// Most levels a plan can have: N halves 64 times before it reaches 15.
inline constexpr int kmp_CBR_max_levels = 64;
// A node of at most this many digits is converted digit by digit.
inline constexpr km_u64 kmp_CBR_leaf_digits = 15;
// Bytes reserved for the plan record at the start of the work block.
inline constexpr km_u64 kmp_CBR_plan_bytes = 3104;
// One parameter slot: the multiplication layer's holder, a pointer to the
// object and the 144 bytes it is built in.
inline constexpr km_u64 kmp_CBR_slot_bytes = sizeof(km_MULv3::ParameterHolder);
// An overlap digit that matches neither its neighbour nor a repairable wrap.
inline constexpr int kmp_CBR_overlap_mismatch = 0x10000002;

struct kmp_CBRv2_ci_btrf_ap {
    km_u64 radix;
    double words_per_digit;      // log2(R) / 64
    double odd_words_per_digit;  // (log2(R) - radix_zeros) / 64
    km_u64 radix_zeros;          // trailing zero bits of R
    km_u64 length;               // radix words to produce
    std::int32_t levels;
    km_u64 base_power[16];       // R^b exactly
    km_u64 base_power_zeros;
    km_u64 base_power_length;
    km_u64 base_size;
    km_u64 window[kmp_CBR_max_levels];
    km_MULv3::ParameterHolder* params;  // slot per level, in the work block
    km_u64 table_offset[kmp_CBR_max_levels + 1];
    km_u64 product_length[kmp_CBR_max_levels];
    km_u64 power_zeros[kmp_CBR_max_levels];
    km_u64 fraction_window;
    std::int32_t ram_levels;
    km_u64 params_bytes;
    km_u64 work_bytes;
    km_u64 transform_bytes;
    km_u64 scratch_bytes;
    // Each level's product threads and the forks above its products, as the
    // conversion runs them; the memory fields above follow a schedule that
    // forks no higher, so these always fit the block.
    km_u64 level_threads[kmp_CBR_max_levels];
    std::int32_t fork_depth[kmp_CBR_max_levels];
    std::int32_t thread_depth;
    km_u64 top_threads;
    km_u64 table_threads;
};
static_assert(sizeof(kmp_CBRv2_ci_btrf_ap) <= kmp_CBR_plan_bytes, "the plan must fit its reserved bytes");

// 0, or -3 when R < 2. Fills the plan only.
int kmp_CBRv2_ci_btrf_ap_make(kmp_CBRv2_ci_btrf_ap& plan, const km_MULv3::TwiddleTables* tables, km_u64 R,
                              km_u64 N, km_u64 threads, km_u64 table_threads);

// Bytes of the work block of kxr_CBR_convert_B, or -1 when R < 2.
std::int64_t kxr_CBR_memory_B(km_u64 R, km_u64 N, km_u64 threads);

// 0, or 1 when a power's count of zero words is not the planned one.
int kmp_CBRv2_ci_btrf_build_tables(const km_MULv3::TwiddleTables* tables, kmp_CBRv2_ci_btrf_ap& plan,
                                   unsigned char* table_area, km_u64* power_length, km_u64* work, void* scratch,
                                   kmb_StatusLine* status);

// Node conversions: RL digits of the fraction ending at fraction_end into the
// RL words below digits_end, the overlap digit into *overlap. depth is the
// number of forks above the node: its transform and scratch areas are those
// of a branch at that depth.
int kmq_CBRv2_ci_btrf_T(const km_MULv3::TwiddleTables* tables, const kmp_CBRv2_ci_btrf_ap& plan,
                        unsigned char* table_area, km_u64* digits_end, km_u64 RL, km_u64* overlap,
                        km_u64* fraction_end, int level, int depth, unsigned char* transform,
                        unsigned char* scratch, kmb_StatusLine* status);
int kmh_CBRv2_ci_btrf_L(const km_MULv3::TwiddleTables* tables, const kmp_CBRv2_ci_btrf_ap& plan,
                        unsigned char* table_area, km_u64* digits_end, km_u64 RL, km_u64* overlap,
                        km_u64* fraction_end, int level, unsigned char* transform, unsigned char* scratch);

// A forked node: the arguments of kmq_CBRv2_ci_btrf_T (no status line) and its result.
struct kmq_CBRv2_ci_btrf_T_args {
    const km_MULv3::TwiddleTables* tables;
    const kmp_CBRv2_ci_btrf_ap* plan;
    unsigned char* table_area;
    km_u64* digits_end;
    km_u64 RL;
    km_u64* overlap;
    km_u64* fraction_end;
    int level;
    int depth;
    unsigned char* transform;
    unsigned char* scratch;
    int result;
};
void kmq_CBRv2_ci_btrf_T_task(kmb_Thread& thread);

// N radix words of the fraction (fraction_words words ending at fraction_end)
// below digits_end; the block holds kxr_CBR_memory_B(R, N, threads) bytes,
// 16-byte aligned. 0 or the first failure code.
int kxr_CBR_convert_B(const km_MULv3::TwiddleTables* tables, km_u64 R, km_u64* digits_end, km_u64 N,
                      km_u64* overlap, const km_u64* fraction_end, km_u64 fraction_words, void* block,
                      km_u64 threads, kmb_StatusLine* status);

// A node converted digit by digit from the top min(RL + 2, words) words of
// the fraction ending at fraction_end (which it overwrites).
void kmp_CBR_convert_leaf(km_u64 R, km_u64* digits_end, km_u64 RL, km_u64* overlap, km_u64* fraction_end,
                          km_u64 words);
// The level a node of RL digits at `level` splits at: the largest below it
// whose top part is shorter than the node.
int kmp_CBR_split_level(const kmp_CBRv2_ci_btrf_ap& plan, int level, km_u64 RL);

// The overlap repair after both parts of a node: 0, or the mismatch code
// after the warning (the function name leads the warning).
int kmp_CBR_repair_overlap(km_u64 R, km_u64* top_lowest, km_u64 t, km_u64 C, km_u64 D, km_u64 RL,
                           const char* who);

// Test seam: when set, called after every leaf with the leaf's digits (the RL
// words below digits_end), so a test can corrupt a conversion. Null in the program.
using kxr_CBR_leaf_hook = void (*)(km_u64* digits_end, km_u64 RL);
extern kxr_CBR_leaf_hook kxr_CBR_leaf_fault;
