#include "kalvex/mul/fft/algorithm.h"
#include "kalvex/mul/tables/build_tables.h"

// The tables of this executable, built on first use (thread-safe) and kept
// until the program ends. Its FFT rows run the FFTv2 kernels of this build.
const km_MULv3::AlgorithmTables& km_MULv3::convolution_tables() {
    static const km_FFTv2::algorithm_pair fft(table_values_avx.fft_limit_bits);
    static const BuildTables tables(table_values_avx, {fft.c32, fft.c64});
    return tables;
}
