// The series of the catalogue: one class per series gives the engine the exact
// integers of one term, of a short term range (bsr_leaf) and its size
// estimates. A term k >= 1 of a three-number series contributes
// a(k) * prod(j = 1..k) p(j)/q(j), with sign (-1)^(k-1) when the series
// alternates; a single term has P = p(k), Q = q(k), T = p(k) a(k). Term 0 is
// added by the constant's driver.
//
// | class                   | p(k)                    | q(k)                                | a(k)                 |
// | Series_Pi_Chudnovsky    | (2k-1)(6k-5)(6k-1)      | 10939058860032000 k^3               | 13591409 + 545140134 k |
// | Series_Pi_Ramanujan     | (2k-1)(4k-3)(4k-1)      | 3073907232 k^3                      | 1103 + 26390 k       |
// | Series_Zeta3_AZ2        | k^5 (2k-1)^3            | 24 (3k+1)(3k+2)(4k+1)^3 (4k+3)^3    | degree 5, see .cpp   |
// | Series_Zeta3_AZ1        | k^5                     | (4k+2)^5                            | 205k^2 + 250k + 77   |
// | Series_Catalan_Lupas    | 32 k^3 (2k-1)           | (4k+1)^2 (4k+3)^2                   | 40k^2 + 56k + 19     |
// | Series_ArcSinlemn       | p^4 (2k-1)(4k-3)        | q^4 2k (4k+1)                       | 1 (T = P)            |
// | Series_EulerGamma_BM_C  | (2k-1)^3                | k 2^(2 k0 + 5)                      | 1 (T = P)            |
// | Series_ArcCoth          | 2k+1                    | (2k+1) x^2                          | 1/(2k+1)             |
//
// The leaf numbers are views on the recursion's buffers; every builder checks
// that its words fit the view's capacity and sets the residue of each number
// modulo 2^61 - 1, which the merges carry and the chunk walks check.
//
// Series_E_Taylor and Series_EulerGamma_BM_AB are declared with their
// recursions (series_recursion.h); their leaves are defined with these
// classes.
#pragma once

#include <cstdint>

#include "kalvex/bignum/series_numbers.h"
#include "kalvex/constants/series/series_engine.h"
#include "kalvex/constants/series/series_recursion.h"

// ---- Three-number series with a fixed term formula ---------------------------

class Series_Pi_Chudnovsky final : public kx_BSS_P2B3_Type0 {
public:
    using kx_BSS_P2B3_Type0::kx_BSS_P2B3_Type0;

    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;
    void bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1, kob_cdi_Int& temp2, km_u64 a,
                  km_u64 b) const override;
    // The numbers of the single term k (at most 5 / 4 / 3 words).
    static void term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k);
};

class Series_Pi_Ramanujan final : public kx_BSS_P2B3_Type0 {
public:
    using kx_BSS_P2B3_Type0::kx_BSS_P2B3_Type0;

    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;
    void bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1, kob_cdi_Int& temp2, km_u64 a,
                  km_u64 b) const override;
    static void term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k);
};

class Series_Zeta3_AZ2 final : public kx_BSS_P2B3_Type0 {
public:
    using kx_BSS_P2B3_Type0::kx_BSS_P2B3_Type0;

    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;
    void bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1, kob_cdi_Int& temp2, km_u64 a,
                  km_u64 b) const override;
    static void term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k);
};

class Series_Zeta3_AZ1 final : public kx_BSS_P2B3_Type0 {
public:
    using kx_BSS_P2B3_Type0::kx_BSS_P2B3_Type0;

    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;
    void bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1, kob_cdi_Int& temp2, km_u64 a,
                  km_u64 b) const override;
    static void term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k);
};

class Series_Catalan_Lupas final : public kx_BSS_P2B3_Type0 {
public:
    using kx_BSS_P2B3_Type0::kx_BSS_P2B3_Type0;

    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;
    void bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1, kob_cdi_Int& temp2, km_u64 a,
                  km_u64 b) const override;
    static void term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k);
};

// ---- Three-number series with fields ----------------------------------------

// ArcCoth(x) = (1 + T/Q) / x over [0, N): T/Q = sum of 1/((2k+1) x^(2k)).
class Series_ArcCoth final : public kx_BSS_P2B3_Type0 {
public:
    Series_ArcCoth(bool alternating, km_u64 memory_overhead, km_u64 end_threshold, km_u64 x_squared,
                   double log_x_squared)
        : kx_BSS_P2B3_Type0(alternating, memory_overhead, end_threshold),
          x_squared(x_squared),
          log_x_squared(log_x_squared) {}

    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;
    // The running loop over the range: the one-word form while (2b + 1) x^2 fits
    // in 64 bits, the two-multiply form beyond.
    void bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1, kob_cdi_Int& temp2, km_u64 a,
                  km_u64 b) const override;
    // P = prod (2k+1), Q = x^(2(b-a)) prod (2k+1), T/Q = sum of
    // 1/((2k+1) x^(2(k-a))) over the terms a+1..b.
    static void leaf_range(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 x_squared, km_u64 a, km_u64 b);
    static void leaf_range_wide(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 x_squared, km_u64 a,
                                km_u64 b);

    km_u64 x_squared;      // x^2 for ArcCoth(x)
    double log_x_squared;  // ln x^2
};

// ArcSinlemn(p/q) = (p/q)(1 + T/Q).
class Series_ArcSinlemn final : public kx_BSS_P2B3_Type0 {
public:
    Series_ArcSinlemn(bool alternating, km_u64 memory_overhead, km_u64 end_threshold, km_u64 x_num, km_u64 x_den,
                      km_u64 num4, km_u64 den4, double log_num4, double log_den4, double log_ratio)
        : kx_BSS_P2B3_Type0(alternating, memory_overhead, end_threshold),
          x_num(x_num),
          x_den(x_den),
          num4(num4),
          den4(den4),
          log_num4(log_num4),
          log_den4(log_den4),
          log_ratio(log_ratio) {}

    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;
    void bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1, kob_cdi_Int& temp2, km_u64 a,
                  km_u64 b) const override;
    // T and P receive the same words and residue.
    void term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k) const;

    km_u64 x_num;      // p of x = p/q
    km_u64 x_den;      // q
    km_u64 num4;       // p^4
    km_u64 den4;       // q^4
    double log_num4;   // ln p^4
    double log_den4;   // ln q^4
    double log_ratio;  // ln(q^4 / p^4)
};

// Series C of the refined Brent-McMillan formula, n = 2^log2_n: terms
// (2k)!^3 / (k!^4 (16n)^(2k)), summed in ASR rows at a precision that falls
// along the series.
class Series_EulerGamma_BM_C final : public kx_BSS_P2B3_Type0 {
public:
    Series_EulerGamma_BM_C(bool alternating, km_u64 memory_overhead, km_u64 end_threshold, std::int32_t log2_n)
        : kx_BSS_P2B3_Type0(alternating, memory_overhead, end_threshold), log2_n(log2_n) {}

    // Never more than 2n terms.
    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;
    km_u64 PrecisionAtIndex(km_u64 index, km_u64 reference_words) const override;
    void bsr_leaf(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, kob_cdi_Int& temp1, kob_cdi_Int& temp2, km_u64 a,
                  km_u64 b) const override;
    // Q is k shifted left by 2 k0 + 5 bits: zero words, the shifted word and
    // its overflow word.
    void term(kob_cdi_Int& T, kob_cdi_Int& Q, kob_cdi_Int& P, km_u64 k) const;

    std::int32_t log2_n;  // k0
};

// ---- Two-number series -------------------------------------------------------

// Catalan by Huvent: term k has Q(k) = [(2k+1)(4k+1)(4k+3)(6k+1)(6k+5)(12k+1)
// (12k+5)(12k+7)(12k+11)]^2 and T(k) = H(k) 2^(-6k) with H of degree 16; the
// sum over k >= 0 of (-1)^k H(k) / (Q(k) 64^k) is -384 Catalan.
class Series_Catalan_Huvent final : public kx_BSS_P2B2_BBP {
public:
    using kx_BSS_P2B2_BBP::kx_BSS_P2B2_BBP;

    km_u64 get_terms(km_u64 words) const override;
    double log_size(double n) const override;
    double log_precision(km_u64 a, km_u64 b) const override;
    // One term per leaf (the series' end threshold is 2): the term b.
    void bsr_leaf(kob_cdi_EFPh& T, kob_cdi_EFPh& Q, kob_cdi_EFPh& temp, km_u64 a, km_u64 b) const override;
    static void term(kob_cdi_EFPh& T, kob_cdi_EFPh& Q, km_u64 k);
};

// The Brent-McMillan parameter n = 2^k0 reaches 4n nats of precision; when the
// target is beyond that, a red warning and the ENTER prompt, then the
// computation goes on unchanged.
void kx_BM_warn_precision(std::int32_t k0, km_u64 words);
