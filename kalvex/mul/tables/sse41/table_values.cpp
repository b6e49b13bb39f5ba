#include "kalvex/mul/tables/build_tables.h"

// "x64 SSE4.1 ~ Brenk". Its 32-bit basecase row is not the doubled 64-bit one.
const km_MULv3::TableValues km_MULv3::table_values_sse41 = {
    .basecase_limit_c32_bits = 18'432,
    .basecase_limit_c64_bits = 36'864,
    .fft_limit_bits = km_u64{1} << 34,
    .basecase_row_c32 = 142,
    .basecase_row_c64 = 72,
    .fft_row_c32 = 20'482,
    .fft_row_c64 = 10'241,
    .ntt_switch_bits = km_u64{1} << 38,
    .last_row_c32 = 19'791'209'299'968,
    .last_row_c64 = 9'895'604'649'984,
};
