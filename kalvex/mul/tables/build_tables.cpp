/*
 * Makes a build's multiplication and forward-transform tables as rows of a largest product length
 * and the algorithm that serves it. Eight algorithm objects are members and the two FFT ones are
 * the caller's, held by reference; the rows point at all of them. The tables sit in the base class
 * and are filled in the constructor body, when the objects exist.
 */
#include "kalvex/mul/tables/build_tables.h"

namespace km_MULv3 {

namespace {

// Limits of the hybrid NTT and of both Vector Transforms, the same in every
// build: the largest products their parameter tables cover.
constexpr km_u64 hnt_limit_bits = 8'795'824'586'752;
constexpr km_u64 vst_limit_bits = 633'318'697'598'976;

}  // namespace

BuildTables::BuildTables(const TableValues& values, FftAlgorithms fft)
    : basecase_c32(values.basecase_limit_c32_bits, "BKT", "Basecase/Karatsuba", "BKT", "Basecase/Karatsuba"),
      fft_c32(fft.c32),
      hnt_c32(hnt_limit_bits, "HNT", "Hybrid NTT", "HNT", "Hybrid NTT"),
      vst_c32(vst_limit_bits, "VST", "Vector Transform", "VST", "Vector Transform"),
      vstv2_c32(vst_limit_bits, "VST", "VST Algorithm", "VST", "VST Algorithm"),
      basecase_c64(values.basecase_limit_c64_bits, "BKT", "Basecase/Karatsuba", "BKT", "Basecase/Karatsuba"),
      fft_c64(fft.c64),
      hnt_c64(hnt_limit_bits, "HNT", "Hybrid NTT", "HNT", "Hybrid NTT"),
      vst_c64(vst_limit_bits, "VST", "Vector Transform", "VST", "Vector Transform"),
      vstv2_c64(vst_limit_bits, "VST", "VST Algorithm", "VST", "VST Algorithm") {
    // One switch in bits becomes two word counts: 1,000,000,000 bits give 31,250,000 32-bit words
    // and 15,625,000 64-bit words.
    const km_u64 ntt_row_c32 = values.ntt_switch_bits >> 5;
    const km_u64 ntt_row_c64 = values.ntt_switch_bits >> 6;

    multiply_c32 = AlgorithmTable({
        {values.basecase_row_c32, &basecase_c32},
        {values.fft_row_c32, &fft_c32},
        {ntt_row_c32, &hnt_c32},
        {values.last_row_c32, &vstv2_c32},
    });
    // No basecase or FFT row here, so short transforms also go to the hybrid NTT.
    forward_c32 = AlgorithmTable({
        {ntt_row_c32, &hnt_c32},
        {values.last_row_c32, &vst_c32},
    });
    multiply_c64 = AlgorithmTable({
        {values.basecase_row_c64, &basecase_c64},
        {values.fft_row_c64, &fft_c64},
        {ntt_row_c64, &hnt_c64},
        {values.last_row_c64, &vstv2_c64},
    });
    forward_c64 = AlgorithmTable({
        {ntt_row_c64, &hnt_c64},
        {values.last_row_c64, &vst_c64},
    });
}

}  // namespace km_MULv3
