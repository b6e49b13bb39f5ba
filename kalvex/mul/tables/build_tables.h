// The algorithm objects and the four convolution algorithm tables of one
// build, made from that build's tuning values. Each executable builds exactly
// one set, from the values in its own level folder.
#pragma once

#include "kalvex/bignum/algorithm_tables.h"
#include "kalvex/bignum/basecase_algorithm.h"
#include "kalvex/mul/hnt/algorithm.h"
#include "kalvex/mul/vst/algorithm.h"

namespace km_MULv3 {

// The values in which the builds differ. Row maxima are product lengths in
// words of the table's own word size; limits are in bits.
struct TableValues {
    km_u64 basecase_limit_c32_bits;
    km_u64 basecase_limit_c64_bits;
    km_u64 fft_limit_bits;
    km_u64 basecase_row_c32;  // basecase -> FFT
    km_u64 basecase_row_c64;
    km_u64 fft_row_c32;       // FFT -> hybrid NTT
    km_u64 fft_row_c64;
    // Hybrid NTT -> Vector Transform, in bits: the NTT rows hold it in 32-bit
    // words (>> 5) and in 64-bit words (>> 6).
    km_u64 ntt_switch_bits;
    km_u64 last_row_c32;      // the Vector Transform rows
    km_u64 last_row_c64;
};

// One definition per level, each in its level folder.
extern const TableValues table_values_sse3;
extern const TableValues table_values_sse41;
extern const TableValues table_values_avx;
extern const TableValues table_values_avx2;
extern const TableValues table_values_xop;

// The ten algorithm objects (five per word size) and the tables whose rows
// point at them. Built once, never copied or changed.
// The floating-point FFT differs between builds (its kernels are compiled for
// the build's own instruction set), so each build hands in its own two objects;
// they must outlive the tables.
struct FftAlgorithms {
    const algorithm_p<unsigned int>& c32;
    const algorithm_p<unsigned long>& c64;
};

class BuildTables : public AlgorithmTables {
public:
    BuildTables(const TableValues& values, FftAlgorithms fft);
    BuildTables(const BuildTables&) = delete;
    BuildTables& operator=(const BuildTables&) = delete;

    km_MULB::algorithm_c32_p basecase_c32;
    const algorithm_p<unsigned int>& fft_c32;
    km_HNT::algorithm<unsigned int> hnt_c32;
    km_VST::algorithm<unsigned int> vst_c32;
    km_VSTv2::algorithm<unsigned int> vstv2_c32;

    km_MULB::algorithm_c64_p basecase_c64;
    const algorithm_p<unsigned long>& fft_c64;
    km_HNT::algorithm<unsigned long> hnt_c64;
    km_VST::algorithm<unsigned long> vst_c64;
    km_VSTv2::algorithm<unsigned long> vstv2_c64;
};

}  // namespace km_MULv3
