#include "kalvex/mul/tables/build_tables.h"

// "x64 SSE3 ~ Pelrix".
const km_MULv3::TableValues km_MULv3::table_values_sse3 = {
    .basecase_limit_c32_bits = 13'824,
    .basecase_limit_c64_bits = 27'648,
    .fft_limit_bits = km_u64{1} << 34,
    .basecase_row_c32 = 108,
    .basecase_row_c64 = 54,
    .fft_row_c32 = 34'818,
    .fft_row_c64 = 17'409,
    .ntt_switch_bits = km_u64{1} << 38,
    .last_row_c32 = 19'791'209'299'968,
    .last_row_c64 = 9'895'604'649'984,
};
