#include "kalvex/constants/series/series_recursion.h"

// The recursions of each family live in series_recursion_<family>.cpp, over
// the helpers of series_recursion_parts.h.

kx_BSR_merge_hook kx_BSR_after_merge = nullptr;
kx_BSR_block_hook kx_BSR_block_start = nullptr;

km_u64 kx_BSR_initial_tasks(km_u64 threads) { return threads < 2 ? threads : 2 * threads; }
