#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/tables/build_tables.h"

// The tables of this executable, built on first use (thread-safe) and kept
// until the program ends. Its FFT rows multiply with the FFTv3 module.
const km_MULv3::AlgorithmTables& km_MULv3::convolution_tables() {
    static const km_FFTv3::algorithm<unsigned int> fft_c32(table_values_xop.fft_limit_bits, "FFT",
                                                           "Floating-Point FFT", "FFT", "Floating-Point FFT");
    static const km_FFTv3::algorithm<unsigned long> fft_c64(table_values_xop.fft_limit_bits, "FFT",
                                                            "Floating-Point FFT", "FFT", "Floating-Point FFT");
    static const BuildTables tables(table_values_xop, FftAlgorithms{fft_c32, fft_c64});
    return tables;
}
