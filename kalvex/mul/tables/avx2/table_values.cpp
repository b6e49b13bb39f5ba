#include "kalvex/mul/tables/build_tables.h"

// "x64 AVX2 ~ Quon". Its FFTv3 module takes products up to
// 3 * 2^25 bits, and the hybrid NTT hands over to the Vector Transform at
// 10^9 bits.
const km_MULv3::TableValues km_MULv3::table_values_avx2 = {
    .basecase_limit_c32_bits = 14'848,
    .basecase_limit_c64_bits = 29'696,
    .fft_limit_bits = km_u64{3} << 25,
    .basecase_row_c32 = 116,
    .basecase_row_c64 = 58,
    .fft_row_c32 = 20'482,
    .fft_row_c64 = 10'241,
    .ntt_switch_bits = 1'000'000'000,
    .last_row_c32 = 19'791'209'299'968,
    .last_row_c64 = 9'895'604'649'984,
};
