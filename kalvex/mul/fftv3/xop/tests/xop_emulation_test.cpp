// The stand-ins that the emulation test program puts in place of FMA4 and XOP
// instructions: the claim that the emulated build computes the XOP build's
// bits rests on each fused form rounding exactly once, like the instruction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <immintrin.h>

namespace {

// a * b is 1 + 2^-30 + 2^-60 exactly; rounded alone it loses 2^-60, which the
// fused forms keep.
const double a = 1.0 + std::ldexp(1.0, -30);
const double b = 1.0 + std::ldexp(1.0, -30);
const double c = -1.0;

double lane0(__m128d v) { return _mm_cvtsd_f64(v); }
double lane1(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

TEST(XopEmulation, FusedMultiplyAddsRoundOnce) {
    const __m128d va = _mm_set1_pd(a), vb = _mm_set1_pd(b), vc = _mm_set1_pd(c);
    struct row {
        const char* name;
        __m128d got;
        double lane0_expected;
        double lane1_expected;
    };
    const std::vector<row> rows = {
        {"macc", _mm_macc_pd(va, vb, vc), std::fma(a, b, c), std::fma(a, b, c)},
        {"msub", _mm_msub_pd(va, vb, vc), std::fma(a, b, -c), std::fma(a, b, -c)},
        {"nmacc", _mm_nmacc_pd(va, vb, vc), std::fma(-a, b, c), std::fma(-a, b, c)},
        {"nmsub", _mm_nmsub_pd(va, vb, vc), std::fma(-a, b, -c), std::fma(-a, b, -c)},
        {"maddsub", _mm_maddsub_pd(va, vb, vc), std::fma(a, b, -c), std::fma(a, b, c)},
        {"msubadd", _mm_msubadd_pd(va, vb, vc), std::fma(a, b, c), std::fma(a, b, -c)},
    };
    for (const row& r : rows) {
        EXPECT_EQ(lane0(r.got), r.lane0_expected) << r.name;
        EXPECT_EQ(lane1(r.got), r.lane1_expected) << r.name;
    }
    // The unfused result differs, so the rows above do test single rounding.
    EXPECT_NE(std::fma(a, b, c), a * b + c);
    double wide[4];
    _mm256_storeu_pd(wide, _mm256_macc_pd(_mm256_set1_pd(a), _mm256_set1_pd(b), _mm256_set1_pd(c)));
    for (double x : wide) {
        EXPECT_EQ(x, std::fma(a, b, c));
    }
}

TEST(XopEmulation, ByteSelectionAndShifts) {
    unsigned char first[16], second[16], selector[16];
    for (int i = 0; i < 16; ++i) {
        first[i] = static_cast<unsigned char>(i);
        second[i] = static_cast<unsigned char>(0x80 + i);
    }
    // Bytes 15 of the first source, 0 of the second, then the operations
    // invert, zero, all ones and sign spread.
    const unsigned char picks[6] = {0x0F, 0x10, 0x20 | 0x01, 0x80, 0xA0, 0xC0 | 0x11};
    const unsigned char expected[6] = {0x0F, 0x80, 0xFE, 0x00, 0xFF, 0xFF};
    std::memset(selector, 0x80, 16);
    std::memcpy(selector, picks, 6);
    __m128i x, y, s;
    std::memcpy(&x, first, 16);
    std::memcpy(&y, second, 16);
    std::memcpy(&s, selector, 16);
    unsigned char result[16];
    const __m128i r = _mm_perm_epi8(x, y, s);
    std::memcpy(result, &r, 16);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(result[i], expected[i]) << "byte " << i;
    }

    const __m128i value = _mm_set_epi64x(-16, 0x8000000000000001ll);
    const __m128i counts = _mm_set_epi64x(-2, 1);
    long long shifted[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shifted), _mm_shl_epi64(value, counts));
    EXPECT_EQ(shifted[0], 2);
    EXPECT_EQ(static_cast<unsigned long long>(shifted[1]), 0xFFFFFFFFFFFFFFF0ull >> 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shifted), _mm_sha_epi64(value, counts));
    EXPECT_EQ(shifted[1], -4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shifted), _mm_roti_epi64(value, 1));
    EXPECT_EQ(shifted[0], 3);
}

}  // namespace
