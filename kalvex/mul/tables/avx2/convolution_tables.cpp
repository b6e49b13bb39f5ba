#include "kalvex/mul/tables/build_tables.h"

// The tables of this executable, built on first use (thread-safe) and kept
// until the program ends.
const km_MULv3::AlgorithmTables& km_MULv3::convolution_tables() {
    static const KaratsubaFft fft(table_values_avx2);
    static const BuildTables tables(table_values_avx2, fft.algorithms());
    return tables;
}
